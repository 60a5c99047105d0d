#!/usr/bin/env bash
# Sets up what the build needs and runs every test: the native build and its sanitised twin,
# the benchmark smoke run, the resource readers' fuzzers, the Windows program under Wine,
# the native program end to end, the web page in headless Chromium, the packages, and every
# artefact built twice to the same bytes. Every stage runs, and a stage that cannot run (a
# script missing or not executable, a build that fails) counts as failed.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test || exit 1

build_and_test() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" &&
    ctest --preset "$preset" -j "$(nproc)"
}

bench_smoke() {
  cmake --build --preset native --target vintalume_bench &&
    build/native/bench/vintalume_bench --benchmark_min_time=0.01 --benchmark_repetitions=1
}

# One line a stage: its name, then the command. Add a stage here and nowhere else.
STAGES=(
  "native build and unit tests|build_and_test native"
  "sanitised build and unit tests|build_and_test asan"
  "benchmark smoke run|bench_smoke"
  "resource reader fuzzing|scripts/fuzz.sh"
  "Windows program under Wine|scripts/test-windows.sh"
  "native program end to end|scripts/test-native-e2e.sh"
  "web page in headless Chromium|scripts/test-web.sh"
  "the packages, installed and removed|scripts/test-package.sh"
  "the same bytes from two builds|scripts/test-reproducible.sh"
  "the runners in a developer's desktop session|scripts/test-desktop.sh"
)

# Every stage starts the displays and sound servers it uses. Nothing of the session this is run
# from (a developer's desktop) reaches them: no display, no session bus, no sound server, and a
# runtime folder of the run's own in which PulseAudio's clients start no server.
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS PULSE_SERVER \
  PIPEWIRE_REMOTE
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
echo "autospawn = no" >"$XDG_RUNTIME_DIR/pulse-client.conf"
export PULSE_CLIENTCONFIG=$XDG_RUNTIME_DIR/pulse-client.conf

passed=0
failed=0
failures=()
for entry in "${STAGES[@]}"; do
  name=${entry%%|*}
  command=${entry#*|}
  echo
  echo "=== $name"
  started=$SECONDS
  # shellcheck disable=SC2086  # the command is words on purpose
  $command
  rc=$?
  echo "--- $name: $((SECONDS - started)) s"
  if [ $rc -eq 0 ]; then
    passed=$((passed + 1))
  else
    echo "stage failed: $name (exit $rc)"
    failed=$((failed + 1))
    failures+=("$name")
  fi
done

echo
for f in "${failures[@]}"; do echo "failed stage: $f"; done
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -eq "${#STAGES[@]}" ]
