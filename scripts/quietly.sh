#!/usr/bin/env bash
# Runs a command with its output kept in a log file, and shows the log only
# when the command fails: a build step that has nothing to say says nothing.
#   scripts/quietly.sh LOG COMMAND [ARGUMENT...]
set -uo pipefail
log=$1
shift
mkdir -p "$(dirname "$log")"
if "$@" >"$log" 2>&1; then
  exit 0
else
  status=$?
  cat "$log" >&2
  exit "$status"
fi
