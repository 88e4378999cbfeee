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
trap '"$wine_dir/wineserver" -k || true' EXIT
"$wine_dir/wine64" wineboot -i >/dev/null 2>&1

# The tests share the user's real LocalAppData inside the prefix: they run one at a time. Wine
# now and then fails to start a program at all, with no output from it; a failed test runs once
# more.
ctest --test-dir "$build" --output-on-failure -j 1 --repeat until-pass:2 "$@" | tee "$build/ctest.log"
