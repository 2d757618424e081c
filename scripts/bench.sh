#!/usr/bin/env bash
# Builds an optimised tree and runs the benchmarks; extra arguments go to each
# benchmark (e.g. --benchmark_filter=Compute).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTERRAVA_BUILD_TESTS=OFF \
      -DTERRAVA_BUILD_BENCHMARKS=ON
cmake --build build/release
# The drawing benchmark needs a display; without one it gets a virtual one.
runner=()
if [[ -z "${DISPLAY:-}" ]]; then
  runner=(xvfb-run -a -s "-screen 0 1600x1000x24 -noreset")
fi
for b in build/release/bin/*_bench; do
  echo "== $(basename "$b")"
  "${runner[@]}" "$b" "$@"
done
