#!/usr/bin/env bash
# Installs what is missing, builds Terrava and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTERRAVA_BUILD_TESTS=OFF -DTERRAVA_BUILD_BENCHMARKS=OFF
cmake --build build/release --target terrava
exec build/release/bin/terrava "$@"
