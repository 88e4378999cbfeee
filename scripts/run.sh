#!/usr/bin/env bash
# Sets up the machine, builds the Quorvane program (with its SVG renderer and its modules; no
# tests or benchmarks) and starts it with the arguments given.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quorvane
exec build/src/app/quorvane "$@"
