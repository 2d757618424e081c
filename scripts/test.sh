#!/usr/bin/env bash
# Installs what is missing, builds everything with the address and
# undefined-behaviour sanitizers and runs every test; windows get a virtual
# X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTERRAVA_SANITIZE=ON -DTERRAVA_WERROR=ON
cmake --build build/test
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The virtual display must not reset between one test process and the next, or a test
# that connects while it does is refused. LeakSanitizer's tracer now and then crashes
# itself at the exit of a process whose software-renderer threads are ending ("Tracer
# caught signal 11"), after the test passed: a test gets a second run, so only a fault
# that fails twice turns the run red (both runs are printed).
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
  ctest --test-dir build/test --output-on-failure -j "$(nproc)" --repeat until-pass:2
