#!/usr/bin/env bash
# Builds the fuzzing targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in build/fuzz, and runs each (or the ones named) for a fixed time, keeping
# what it learns in a corpus folder per target. Prints executions and crashes per target;
# exits non-zero when any target found a crash. Not part of the test run.
#
#   scripts/fuzz.sh [-t SECONDS] [-l] [NAME...]
#     -t SECONDS  time per target (default 600, or $FUZZ_SECONDS)
#     -l          list the targets and exit
#   Environment: FUZZ_NICE (default 19), FUZZ_ARGS (more libFuzzer flags),
#                FUZZ_BUILD_JOBS (default 1: the machine is shared).
#   Corpora: build/fuzz/corpus/NAME; crashes: build/fuzz/crashes/NAME/crash-*;
#   logs: build/fuzz/logs/NAME.log. Replay one input: build/fuzz/fuzzers/NAME FILE
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-600}
list_only=0
while getopts "t:lh" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    l) list_only=1 ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# clang and its run-time libraries (libFuzzer, the sanitizers) only for fuzzing, so that
# the ordinary build does not need them.
bash scripts/install-deps.sh
need=()
command -v clang++ >/dev/null || need+=(clang)
clang_major=$( (clang++ --version 2>/dev/null || echo "version 14") |
               sed -n 's/.*version \([0-9]*\).*/\1/p' | head -1)
for p in "libclang-rt-${clang_major}-dev"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || need+=("$p")
done
if [[ ${#need[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  echo "Installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERRAVA_BUILD_FUZZERS=ON -DTERRAVA_BUILD_TESTS=OFF -DTERRAVA_BUILD_BENCHMARKS=OFF \
  -DTERRAVA_WERROR=OFF >/dev/null
bins="$build/fuzzers"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(cd "$bins" && ls ./*.options | sed 's|^\./||; s|\.options$||')
fi
if [[ $list_only -eq 1 ]]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
for t in "${targets[@]}"; do
  [[ -f "$bins/$t.options" ]] || { echo "No fuzzing target $t (see scripts/fuzz.sh -l)" >&2; exit 2; }
done
nice cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-1}" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

failed=0
summary=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  crashes="$build/crashes/$t"
  log="$build/logs/$t.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  mapfile -t options < <(grep -v '^$' "$bins/$t.options" || true)
  seeds=()
  seed_dir=$(cat "$bins/$t.seeds")
  [[ -d "$seed_dir" ]] && seeds=("$seed_dir")
  before=$(find "$crashes" -type f | wc -l)
  echo "== $t: ${seconds} s, corpus $corpus"
  set +e
  # shellcheck disable=SC2086
  # The time is wall time; on a shared machine the processor time it got is what counts.
  TIMEFORMAT='%U %S'
  { time nice -n "${FUZZ_NICE:-19}" "$bins/$t" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "${options[@]}" ${FUZZ_ARGS:-} "$corpus" "${seeds[@]}" >"$log" 2>&1; } 2>"$log.cpu"
  rc=$?
  cpu=$(awk '{ printf "%.0f", $1 + $2 }' "$log.cpu" 2>/dev/null || echo "?")
  set -e
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [[ -z "$executions" ]]; then
    executions=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  fi
  found=$(( $(find "$crashes" -type f | wc -l) - before ))
  line="$t: ${executions:-0} executions in $cpu CPU-s, $found new crash(es), corpus $(find "$corpus" -type f | wc -l) inputs"
  if [[ $rc -ne 0 || $found -gt 0 ]]; then
    failed=1
    line+=", stopped with status $rc (see $log)"
    grep -m1 -E 'ERROR: (AddressSanitizer|libFuzzer)|runtime error|SUMMARY' "$log" || true
    find "$crashes" -type f -newer "$bins/$t" -printf '   %p\n' | tail -5
  fi
  echo "$line"
  summary+=("$line")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
