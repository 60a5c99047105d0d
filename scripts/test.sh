#!/usr/bin/env bash
# Sets up what the build needs and runs every test: the native build and its sanitised twin,
# the benchmark smoke run, the resource readers' fuzzers, the Windows program under Wine,
# the native program end to end, and the packages.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh || exit 1

passed=0
failed=0
failures=()

stage() {
  local name=$1
  shift
  echo
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
}

build_and_test() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" &&
    ctest --preset "$preset" -j "$(nproc)"
}

bench_smoke() {
  build/native/bench/vintalume_bench --benchmark_min_time=0.01 --benchmark_repetitions=1
}

stage "native build and unit tests" build_and_test native
stage "sanitised build and unit tests" build_and_test asan
stage "benchmark smoke run" bench_smoke
[ -x scripts/fuzz.sh ] && stage "resource reader fuzzing" scripts/fuzz.sh
[ -x scripts/test-windows.sh ] && stage "Windows program under Wine" scripts/test-windows.sh
[ -x scripts/test-native-e2e.sh ] && stage "native program end to end" scripts/test-native-e2e.sh
[ -x scripts/test-package.sh ] && stage "the packages, installed and removed" scripts/test-package.sh

echo
for f in "${failures[@]}"; do echo "failed stage: $f"; done
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
