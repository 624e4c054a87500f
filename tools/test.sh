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

if [ -x build-asan/tests/fuzz/fuzz_read_table ]; then
  echo "== fuzzing (bounded)"
  corpus=$(mktemp -d)
  build-asan/tests/fuzz/make_fuzz_corpus "$corpus"
  # The reader, the verifier and the rebuild share the time and the corpus.
  share=$(( ${FUZZ_SECONDS:-120} / 3 > 0 ? ${FUZZ_SECONDS:-120} / 3 : 1 ))
  for target in read verify rebuild; do
    echo "-- fuzz_${target}_table (${share} s)"
    build-asan/tests/fuzz/fuzz_${target}_table -max_total_time="$share" -rss_limit_mb=2048 \
      -timeout=10 -print_final_stats=1 "$corpus"
  done
fi
echo "== all tests passed"
