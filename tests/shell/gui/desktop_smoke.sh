#!/usr/bin/env bash
# The desktop role of the real executable: its window shows the painted page, the start-up
# refreshed the browser registration, the tray icon has no title and its picture in the runtime
# folder, the tray menu, clicked over D-Bus, shows the window and quits with exit code 0, a
# killed process leaves nothing in the temporary folder, and without a home folder the window and
# the tray still come up. Run inside run-headless.sh.
# Usage: desktop_smoke.sh EXECUTABLE SCREENSHOT
set -uo pipefail
executable=$1
screenshot=$2
errors=$(mktemp)
# The program's own temporary folder, to see what it leaves there.
export TMPDIR=$(mktemp -d)
trap 'rm -f "$errors"; rm -rf "$TMPDIR"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT

fail() {
  echo "FAILED: $*" >&2
  echo "standard error of the program:" >&2
  cat "$errors" >&2
  exit 1
}

# Retries a command until it succeeds, for up to $1 seconds.
wait_for() {
  local until=$((SECONDS + $1))
  shift
  while [ "$SECONDS" -le "$until" ]; do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

window_shown() { xwininfo -name "Quorvane Setup" 2>/dev/null | grep -q "Map State: IsViewable"; }
painted() {
  import -window "Quorvane Setup" "$screenshot" 2>/dev/null &&
    [ "$(convert "$screenshot" -format %k info:)" -gt 100 ]
}

"$executable" 2>"$errors" &
pid=$!

wait_for 300 window_shown || fail "the window did not appear"
wait_for 300 painted || fail "the page was not painted"
geometry=$(xwininfo -name "Quorvane Setup" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$geometry" = "760x720" ] || fail "window size $geometry"

manifest="$XDG_DATA_HOME/Quorvane/com.quorvane.host.json"
[ -f "$manifest" ] || fail "the registration was not refreshed"
[ "$(readlink "$XDG_CONFIG_HOME/chromium/NativeMessagingHosts/com.quorvane.host.json")" = "$manifest" ] ||
  fail "Chromium's host file does not lead to the manifest"

# Prints the session-bus name of process $1.
bus_of() {
  for name in $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do
    owner=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" | grep -o '[0-9]\+' | tail -1)
    [ "$owner" = "$1" ] && echo "$name"
  done
}
bus=$(bus_of "$pid")
[ -n "$bus" ] || fail "the program is not on the session bus"

tray_property() {
  gdbus call --session --dest "$bus" --object-path "/org/ayatana/NotificationItem/quorvane_tray_$pid" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}
title=$(tray_property Title) || fail "no tray icon on the bus"
[ "$title" = "(<''>,)" ] || fail "tray title $title"
picture="$XDG_RUNTIME_DIR/quorvane-tray.png"
[ "$(tray_property IconName)" = "(<'$picture'>,)" ] || fail "tray picture $(tray_property IconName)"
[ "$(identify -format %wx%h "$picture")" = "32x32" ] || fail "the tray picture is not the icon"
menu="/org/ayatana/NotificationItem/quorvane_tray_$pid/Menu"
layout=$(gdbus call --session --dest "$bus" --object-path "$menu" \
  --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []') || fail "no tray menu"
item_id() { grep -o "<([0-9]*, {'label': <'$1'>}" <<<"$layout" | grep -o '[0-9]\+' | head -1; }
show_id=$(item_id "Open setup")
quit_id=$(item_id "Quit")
[ -n "$show_id" ] && [ -n "$quit_id" ] || fail "menu items missing in $layout"
labels=$(grep -o "'label': <'[^']*'>" <<<"$layout" | tr '\n' ' ')
[ "$labels" = "'label': <'Open setup'> 'label': <'Quit'> " ] || fail "menu items $labels"

click() {
  gdbus call --session --dest "$bus" --object-path "$menu" \
    --method com.canonical.dbusmenu.Event -- "$1" clicked '<0>' 0 >/dev/null
}
click "$show_id" || fail "Open setup could not be clicked"
# A call answered after the click, rather than a pause: the main loop that handles the click has
# come round since, and the program still runs.
gdbus call --session --dest "$bus" --object-path "$menu" --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []' \
  >/dev/null || fail "the program stopped answering after Open setup"
window_shown || fail "Open setup hid the window"
kill -0 "$pid" 2>/dev/null || fail "Open setup ended the program"

# The program may end before it answers the click.
click "$quit_id" 2>/dev/null
program_ended() { ! kill -0 "$pid" 2>/dev/null || [[ "$(ps -o stat= -p "$pid")" == Z* ]]; }
wait_for 300 program_ended || fail "Quit did not end the program"
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || fail "exit code $code after Quit"
grep -q "Browser registration" "$errors" && fail "the registration refresh failed"

# Killed, the program cleans up nothing; so nothing of it may be in the temporary folder.
"$executable" 2>"$errors" &
pid=$!
wait_for 300 window_shown || fail "the window did not appear again"
tray_shown() { bus=$(bus_of "$pid"); [ -n "$bus" ] && tray_property Title >/dev/null; }
wait_for 300 tray_shown || fail "no tray icon the second time"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""
left=$(ls -A "$TMPDIR")
[ -z "$left" ] || fail "a killed program left in the temporary folder: $left"

# No home folder: no data folder and no registration, which the program reports and survives.
env -u HOME -u XDG_DATA_HOME "$executable" 2>"$errors" &
pid=$!
wait_for 900 window_shown || fail "without a home folder the window did not appear"
wait_for 900 painted || fail "without a home folder the page was not painted"
wait_for 100 tray_shown || fail "without a home folder there is no tray icon"
[ "$(tray_property IconName)" = "(<'$picture'>,)" ] || fail "tray picture $(tray_property IconName)"
grep -q "^Browser registration: " "$errors" || fail "the failed registration was not reported"
kill -TERM "$pid"
wait "$pid" 2>/dev/null
pid=""
echo "desktop smoke test: 1 passed, 0 failed"
