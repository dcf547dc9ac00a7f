#!/usr/bin/env bash
# Runs a program as a job of its own in the terminal's foreground, as a shell
# would, so that Ctrl-C and Ctrl-Z reach the program alone and not the make
# that started it (which would report them). Ctrl-Z stops the program and
# then the whole job it was started in, so the user's shell sees it stopped
# and its `fg` continues both. An end by Ctrl-C, Ctrl-\, SIGTERM or SIGHUP
# is the user's way out and exits 0; any other status is passed on.
#   scripts/run-in-foreground.sh PROGRAM [ARGUMENT...]
set -uo pipefail

if [ -t 0 ]; then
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
  fg >/dev/null
  status=$?
  follow_stops
}
"$@"
status=$?
follow_stops
case $status in
129 | 130 | 131 | 143) exit 0 ;;
esac
exit "$status"
