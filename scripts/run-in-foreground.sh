#!/usr/bin/env bash
# Runs a program as a job of its own in the terminal's foreground, as a shell
# would, so that Ctrl-C and Ctrl-Z reach the program alone and not the make
# that started it (which would report them). Ctrl-Z stops the program and
# then the whole job it was started in, so the user's shell sees it stopped
# and its `fg` continues both. An end by Ctrl-C, Ctrl-\, SIGTERM or SIGHUP
# is the user's way out and exits 0; any other status is passed on.
#   scripts/run-in-foreground.sh PROGRAM [ARGUMENT...]
set -uo pipefail

# Job control hands the terminal over through this shell's standard error,
# so that must be the terminal even when the user sent it to a file
# (`make run 2>err.log`), or the program would start as a background job
# and be stopped the moment it takes the terminal. The program still gets
# the standard error it was given.
exec 3>&2
if [ -t 0 ] && { : >/dev/tty; } 2>/dev/null; then
  exec 2>/dev/tty
  set -m
fi
# A handler, not an ignored signal: the program must get SIGINT's default.
# It keeps this shell from ending itself when the program ends by SIGINT.
trap : INT QUIT
# After each stop of the program, this shell stops its own job too, and once
# that is continued, brings the program back to the foreground; as often as
# it stops. A function calling itself, not a loop: bash breaks out of a loop
# whose foreground job stops, so a loop would end at the second stop.
follow_stops() {
  [ -n "$(jobs -sp)" ] || return 0
  kill -STOP 0  # this shell's process group: the job make runs in
  # When the job `fg` waits for ends by SIGINT, bash abandons the command it
  # was running (this function, and all the calls above it) as if it had
  # been interrupted itself, so the status is SIGINT's until `fg` says more.
  status=130
  fg >/dev/null
  status=$?
  follow_stops
}
"$@" 2>&3 3>&-
status=$?
follow_stops
case $status in
129 | 130 | 131 | 143) exit 0 ;;
esac
exit "$status"
