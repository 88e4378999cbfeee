#!/usr/bin/env bash
# Sets up the machine, builds Quorvane and runs the whole test suite: the normal build, the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build's suite under
# Wine, every fuzz target for a bounded time, and the run command on a fresh minimal Debian 12.
# Exits non-zero on the first failure.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
fuzz_seconds=${QUORVANE_FUZZ_SECONDS:-15}

# Each stage's time, for keeping the whole run well inside CI's limit on a small machine.
stage_name="" stage_start=$SECONDS
stage() {
  [ -n "$stage_name" ] && echo "-- $stage_name took $((SECONDS - stage_start)) s"
  stage_name=$1 stage_start=$SECONDS
  [ -n "$stage_name" ] && echo "== $stage_name"
  return 0
}

stage "set-up"
bash scripts/install-deps.sh test

# The fresh machine's check mostly waits for the mirror and for dpkg, so it runs beside the
# stages below; its output is shown once they are done. Ended, and so cleaned up, with the script.
# It needs root; started directly, not through a function, so that its process id is its own.
fresh=(bash scripts/check-fresh-machine.sh)
[ "$(id -u)" -eq 0 ] || fresh=(sudo "${fresh[@]}")
mkdir -p build
"${fresh[@]}" > build/fresh-machine.log 2>&1 &
fresh_pid=$! fresh_started=$(date +%s)
stop_fresh() {
  [ -n "$fresh_pid" ] || return 0
  kill -TERM "$fresh_pid" 2>/dev/null || return 0
  wait "$fresh_pid" 2>/dev/null || true
}
trap stop_fresh EXIT

stage "build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" | tee build/ctest.log

stage "build and test with sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVANE_SANITIZE=ON -DQUORVANE_BENCH=OFF
cmake --build build-asan -j "$jobs"
# The window's tests drive the same desktop code as above through a real display and browser
# engine, which is where their time goes; under the sanitizers they would repeat that. The
# scripts' tests run no compiled code.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'gui|scripts' | tee build-asan/ctest.log

stage "Windows build and test under Wine"
QUORVANE_JOBS=$jobs QUORVANE_DEPS_INSTALLED=1 bash scripts/build-windows.sh
bash scripts/test-windows.sh

stage "fuzz"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF
cmake --build build-fuzz -j "$jobs"
for target in build-fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  # Inputs that once crashed or hung a target run first, every time.
  corpora=("$work" "fuzz/seeds/${name%_fuzz}")
  [ -d "fuzz/findings/${name%_fuzz}" ] && corpora+=("fuzz/findings/${name%_fuzz}")
  echo "-- $name for ${fuzz_seconds}s"
  # An input that fails is written beside the corpus, not into the source tree.
  "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
    -artifact_prefix="$work-" "${corpora[@]}" 2>&1 | tail -n 3
done
echo "fuzz targets ran without a crash"
stage ""

echo "== fresh Debian 12 (beside the stages above)"
waited=$SECONDS fresh_status=0
wait "$fresh_pid" || fresh_status=$?
fresh_pid=""
cat build/fresh-machine.log
# Its own time ends with its last line, not when the other stages let it be collected.
fresh_took=$(($(stat -c %Y build/fresh-machine.log) - fresh_started))
echo "-- fresh Debian 12 took $fresh_took s, $((SECONDS - waited)) s of it after the other stages"
if [ "$fresh_status" -ne 0 ]; then
  echo "the run command failed on a fresh Debian 12 (scripts/check-fresh-machine.sh, above)" >&2
  exit 1
fi

# One closing line for both suites; a failed suite has stopped the script before this point.
total=0
for log in build/ctest.log build-asan/ctest.log build-windows/ctest.log; do
  # The first run of a log: the Windows suite runs its refused tests again after it.
  count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$log" | awk 'NR == 1')
  total=$((total + ${count:-0}))
done
echo "tests: $total passed, 0 failed"
