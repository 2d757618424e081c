#!/usr/bin/env bash
# Installs what is missing, builds Terrava and starts it. Without a display it computes
# the sample site with the command-line tool instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTERRAVA_BUILD_TESTS=OFF -DTERRAVA_BUILD_BENCHMARKS=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: computing the sample site (resources/samples/sample-site)"
  echo "with terrava-cli instead."
  cmake --build build/release --target terrava-cli
  exec bash scripts/sample-site.sh build/release/bin/terrava-cli
fi
cmake --build build/release --target terrava terrava-cli
exec build/release/bin/terrava "$@"
