#!/usr/bin/env bash
# Runs the Windows build's test suite under Wine, after scripts/build-windows.sh. The Wine prefix
# is made afresh inside the build folder, and one wine server serves the whole suite, so that no
# test pays for starting it. Arguments go to ctest (for example -R to run some tests only).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"
wine_dir=/usr/lib/wine
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
# No menu entries under $HOME, and no offer to install Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"

# The wine server keeps its socket folder under TMPDIR: inside the build folder, nothing of the
# suite is left in /tmp.
export TMPDIR="$build/tmp"
rm -rf "$WINEPREFIX" "$TMPDIR" && mkdir -p "$WINEPREFIX" "$TMPDIR"
"$wine_dir/wineserver" -p >/dev/null 2>&1
keeper="$TMPDIR/keeper.pid"
trap '[ -s "$keeper" ] && kill "$(cat "$keeper")" 2>/dev/null; "$wine_dir/wineserver" -k || true' EXIT
"$wine_dir/wine64" wineboot -i >/dev/null 2>&1

# The program starts the system's PowerShell by its full path, and Wine's is an empty stub: the
# tests' stand-in takes its place in this prefix. It answers what each test lays down in a folder
# of the test's own.
cp "$build/tests/printing/powershell-double/powershell.exe" \
  "$WINEPREFIX/drive_c/windows/system32/WindowsPowerShell/v1.0/powershell.exe"

# Wine ends its system processes (services, the RPC service, the desktop) a moment after the
# last program ends, and starts them again for the next; a program that needs the desktop, as
# one that prints does, then waits twice 10 s for the RPC service. An idle cmd.exe, reading a
# pipe that stays open until the suite ends, keeps them running.
{ sleep 7200 & echo "$!" > "$keeper"; wait; } 2>/dev/null | "$wine_dir/wine64" cmd.exe >/dev/null 2>&1 &

# The tests share the user's real LocalAppData inside the prefix: they run one at a time. Wine
# now and then fails to start a program at all, with no output from it; a failed test runs once
# more.
ctest --test-dir "$build" --output-on-failure -j 1 --repeat until-pass:2 "$@" | tee "$build/ctest.log"
