#!/usr/bin/env bash
# Runs the Windows build's test suite under Wine, after scripts/build-windows.sh. The Wine prefix
# is made afresh inside the build folder, and one wine server serves the whole suite, so that no
# test pays for starting it. Arguments go to ctest (for example -R to run some tests only).
set -euo pipefail
source "$(dirname "$0")/on-error.sh"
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

# A user's own data in the prefix, which no test may touch: a file in the program's folder and
# the browser's key of the host. Tests that need these places refuse while they are taken, and
# run afterwards, once the markers have been checked and cleared.
wine() { "$wine_dir/wine64" "$@" 2>/dev/null | tr -d '\r'; }
host_key='HKCU\Software\Google\Chrome\NativeMessagingHosts\com.quorvane.host'
user_manifest='C:\Users\someone\their-own-manifest.json'
local_app_data=$(wine winepath.exe -u "$(wine cmd.exe /c 'echo %LOCALAPPDATA%')")
user_file="$local_app_data/Quorvane/Quorvane/data/users-own-journal.txt"
mkdir -p "$(dirname "$user_file")"
echo "a user's setup and journal" > "$user_file"
wine reg.exe add "$host_key" /ve /t REG_SZ /d "$user_manifest" /f >/dev/null

report="$build/ctest-junit.xml"
results() { python3 "$root/scripts/ctest-junit.py" "$1" "$report"; }
# One ctest run of the tests named (all when none are), in parallel; its JUnit report is kept.
run_tests() {
  local filter=()
  if [ "$#" -gt 0 ]; then
    filter=(-R "^($(IFS='|'; echo "$*"))\$")
  fi
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --output-junit "$report" \
    "${passed_args[@]}" "${filter[@]}" 2>&1 | tee -a "$build/ctest.log"
}
# Wine now and then fails to start a program at all: the test then printed nothing. Such a test
# runs once more; any other failure stands. The skipped tests of both runs are added to
# `skipped`.
skipped=()
run_retrying() {
  local status=0 name
  run_tests "$@" || status=$?
  mapfile -t -O "${#skipped[@]}" skipped < <(results skipped)
  mapfile -t not_started < <(results not-started)
  if [ "${#not_started[@]}" -gt 0 ]; then
    for name in "${not_started[@]}"; do echo "retrying $name: Wine did not start it" | tee -a "$build/ctest.log"; done
    mapfile -t failed < <(results failed)
    status=0
    run_tests "${not_started[@]}" || status=$?
    mapfile -t -O "${#skipped[@]}" skipped < <(results skipped)
    # A failure other than a start failure in the first run still fails the suite.
    [ "${#failed[@]}" -eq "${#not_started[@]}" ] || status=1
  fi
  return "$status"
}

passed_args=("$@")
: > "$build/ctest.log"
status=0
run_retrying || status=$?
refused=("${skipped[@]}")

marks_kept=1
if [ "$(cat "$user_file" 2>/dev/null)" != "a user's setup and journal" ]; then
  echo "the suite changed or removed $user_file" | tee -a "$build/ctest.log"
  marks_kept=0
fi
if ! wine reg.exe query "$host_key" /ve | grep -qF "$user_manifest"; then
  echo "the suite changed or removed $host_key" | tee -a "$build/ctest.log"
  marks_kept=0
fi
[ "$marks_kept" -eq 1 ] && echo "the user's data in the prefix is as it was" | tee -a "$build/ctest.log"

# The markers are the suite's own: with them gone, the tests that refused can run.
rm -rf "$local_app_data/Quorvane"
wine reg.exe delete "$host_key" /f >/dev/null
if [ "${#refused[@]}" -gt 0 ]; then
  echo "running the ${#refused[@]} skipped tests again, now that the user's data is gone" | tee -a "$build/ctest.log"
  run_retrying "${refused[@]}" || status=$?
fi
[ "$marks_kept" -eq 1 ] || status=1
exit "$status"
