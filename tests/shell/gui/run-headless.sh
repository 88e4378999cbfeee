#!/usr/bin/env bash
# Runs one command under a private X server and session bus, with every per-user folder and the
# temporary folder inside one folder that is removed afterwards, bounded in time.
# Usage: run-headless.sh SECONDS COMMAND [ARG...]
set -euo pipefail
limit=$1
shift
work=$(mktemp -d /tmp/quorvane-gui-XXXXXX)
child=""
group=""
# Not exec: this shell stays to remove the folder once the command has ended, however it ends.
# timeout leads its own process group, which the X server and the bus share; they may still be
# writing into the folder after timeout itself has gone.
cleanup() {
  local status=$?
  set +e
  if [ -n "$child" ]; then
    kill -TERM "$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  if [ -n "$group" ]; then
    for _ in $(seq 1 100); do
      kill -0 -- "-$group" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$group" 2>/dev/null
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
mkdir -p "$work/home" "$work/runtime" "$work/config" "$work/data" "$work/cache" "$work/tmp"
# Passable but not listable, so that a test can run a part of itself as another user in a
# folder of its own below the temporary folder.
chmod 711 "$work"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp" NO_AT_BRIDGE=1 \
  GTK_A11Y=none
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
timeout --kill-after=10 "$limit" dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$@" &
child=$!
group=$child
status=0
wait "$child" || status=$?
child=""
exit "$status"
