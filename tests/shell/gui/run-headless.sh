#!/usr/bin/env bash
# Runs one command under a private X server and session bus, with every per-user folder inside a
# temporary folder, bounded in time. Usage: run-headless.sh SECONDS COMMAND [ARG...]
set -euo pipefail
limit=$1
shift
work=$(mktemp -d /tmp/quorvane-gui-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime" "$work/config" "$work/data" "$work/cache"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 GTK_A11Y=none
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
exec timeout --kill-after=10 "$limit" dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
