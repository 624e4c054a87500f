#!/usr/bin/env bash
# Builds reindexar from scratch and runs every test: the normal build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets (reader, verifier,
# rebuild) for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

tools/setup.sh

export QT_QPA_PLATFORM=offscreen

echo "== build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build (sanitizers, clang)"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DREINDEXAR_SANITIZE=ON -DREINDEXAR_FUZZ=ON >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if command -v llvm-symbolizer >/dev/null 2>&1; then
  export ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer)
fi
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Runs one fuzz target for the seconds given (else $FUZZ_SECONDS, 120 unless set) on the corpus
# its maker writes.
# The fuzzer's own lines go to a log under the build folder; printed here are the runs, the time
# and the findings (inputs that crashed, leaked or hung the target), and the log's end when any.
fuzz() {
  local target=$1 corpus_maker=$2 seconds=${3:-${FUZZ_SECONDS:-120}}
  local dir="$root/build-asan/fuzz/$target"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  echo "== fuzzing $target for $seconds s (log: $dir/fuzz.log)"
  "build-asan/tests/fuzz/$corpus_maker" "$dir/corpus" >"$dir/fuzz.log" 2>&1
  local status=0 start=$SECONDS
  "build-asan/tests/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$dir/findings/" "$dir/corpus" \
    >>"$dir/fuzz.log" 2>&1 || status=$?
  local runs findings
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/fuzz.log" | tail -n 1)
  findings=$(find "$dir/findings" -type f | wc -l)
  echo "   runs: ${runs:-unknown}, time: $((SECONDS - start)) s, findings: $findings"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "   $target failed (exit status $status); the end of its log:"
    tail -n 40 "$dir/fuzz.log"
    find "$dir/findings" -type f
    exit 1
  fi
}

if [ -x build-asan/tests/fuzz/fuzz_read_table ]; then
  # The reader, the verifier and the rebuild share the time.
  share=$(( ${FUZZ_SECONDS:-120} / 3 > 0 ? ${FUZZ_SECONDS:-120} / 3 : 1 ))
  for target in fuzz_read_table fuzz_verify_table fuzz_rebuild_table; do
    fuzz "$target" make_fuzz_corpus "$share"
  done
fi
echo "== all tests passed"
