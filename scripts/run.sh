#!/usr/bin/env bash
# Sets up the machine, builds Quorvane and starts it with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [ -x build/src/app/quorvane ]; then
  exec build/src/app/quorvane "$@"
fi
echo "Built the libraries; the quorvane executable is not part of this build yet."
