#!/usr/bin/env bash
# Sets up the machine and cross-builds Quorvane for Windows: build-windows/src/app/quorvane.exe,
# a static executable that imports only system DLLs, and the test executables that
# scripts/test.sh runs under Wine. Safe to run again; the libraries are rebuilt only when their
# Debian source version changes.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${QUORVANE_JOBS:-4}
build=build-windows

# scripts/test.sh has installed them already.
[ -n "${QUORVANE_DEPS_INSTALLED:-}" ] || bash scripts/install-deps.sh test
QUORVANE_JOBS=$jobs bash scripts/windows-libraries.sh "$build/prefix"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQUORVANE_WINDOWS_PREFIX="$root/$build/prefix" -DQUORVANE_BENCH=OFF
cmake --build "$build" -j "$jobs"
