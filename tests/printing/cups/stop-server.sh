#!/usr/bin/env bash
# Stops the private CUPS scheduler that start-server.sh started in DIR and removes DIR.
# Safe to run when nothing is running; always bounded in time.
set -uo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1

running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

if [ -f "$dir/cupsd.pid" ]; then
  pid=$(cat "$dir/cupsd.pid")
  # Only the process we started, and only while it still runs our copy of the scheduler.
  if [ -n "$pid" ] && running "$pid" && grep -qF "$dir/cupsd" "/proc/$pid/cmdline" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 1 100); do
      running "$pid" || break
      sleep 0.1
    done
    if running "$pid"; then
      kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null
    fi
  fi
fi
case "$dir" in
  /tmp/*|/var/tmp/*|*/build*/*) rm -rf -- "$dir" ;;
  *) [ -d "$dir" ] && rm -rf -- "$dir/out" "$dir/spool" "$dir/cupsd.pid" ;;
esac
exit 0
