#!/usr/bin/env bash
# Sets up what the tests need and runs every stage of STAGES below, or only those named: the
# native build and its sanitised and clang twins, the benchmark smoke run, the resource readers'
# fuzzers, the Windows program under Wine, the native program end to end, the program for 64-bit
# ARM under qemu-user, the web page in three browsers, the packages, and every artefact built
# twice to the same bytes. Every
# stage named runs, and a stage that cannot run (a script missing or not executable, a build
# that fails) counts as failed. The builds it configures make every warning an error.
set -uo pipefail
cd "$(dirname "$0")/.."

build_and_test() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" &&
    ctest --preset "$preset" -j "$(nproc)"
}

bench_smoke() {
  echo "bench: Debian's libbenchmark (the only one there is) is built without NDEBUG, so it keeps its own assertions and says it was built as DEBUG; the code measured is this build's"
  cmake --build --preset native --target vintalume_bench &&
    build/native/bench/vintalume_bench --benchmark_min_time=0.01 --benchmark_repetitions=1
}

# One line a stage: its name, then the command. Add a stage here and nowhere else.
STAGES=(
  "native build and unit tests|build_and_test native"
  "sanitised build and unit tests|build_and_test asan"
  "clang build and unit tests|build_and_test native-clang"
  "benchmark smoke run|bench_smoke"
  "resource reader fuzzing|scripts/fuzz.sh"
  "Windows program under Wine|scripts/test-windows.sh"
  "native program end to end|scripts/test-native-e2e.sh"
  "the program for 64-bit ARM under qemu-user|scripts/test-arm64.sh"
  "web page in Chromium, Firefox ESR and WebKitGTK|scripts/test-web.sh"
  "the packages, installed and removed|scripts/test-package.sh"
  "the same bytes from two builds|scripts/test-reproducible.sh"
  "the runners in a developer's desktop session|scripts/test-desktop.sh"
)

usage() {
  echo "usage: scripts/test.sh [STAGE...]"
  echo "Installs what the tests need (scripts/install-deps.sh test), then runs every stage, in"
  echo "this order, or only the stages named, each by its number or its name (or a part of the"
  echo "name that no other stage's has). The builds it configures make every warning an error."
  echo "What each stage checks: docs/testing.md."
  echo "stages:"
  local i
  for i in "${!STAGES[@]}"; do
    printf '  %2d  %s\n' $((i + 1)) "${STAGES[$i]%%|*}"
  done
}

# The stages the arguments name, by number, by name or by a part of one name only.
selected=()
for arg in "$@"; do
  match=()
  for i in "${!STAGES[@]}"; do
    name=${STAGES[$i]%%|*}
    if [ "$arg" = "$((i + 1))" ] || [ "$arg" = "$name" ]; then
      match=("$i")
      break
    fi
    [[ $name == *"$arg"* ]] && match+=("$i")
  done
  if [ ${#match[@]} -ne 1 ] || [[ $arg == -* ]]; then
    if [ "$arg" = --help ] || [ "$arg" = -h ]; then
      usage
      exit 0
    fi
    echo "test: ${arg@Q} names $([ ${#match[@]} -eq 0 ] && echo no stage || echo more than one stage)"
    usage
    exit 2
  fi
  selected+=("${STAGES[${match[0]}]}")
done
[ ${#selected[@]} -gt 0 ] || selected=("${STAGES[@]}")

scripts/install-deps.sh test || exit 1
export VL_WARNINGS_AS_ERRORS=1

# The package stage installs with apt-get: as root, or through sudo. Ask for the password once
# here, and keep it fresh while the run lasts, rather than fail that stage when it comes.
if [ "$(id -u)" -ne 0 ] && printf '%s\n' "${selected[@]}" | grep -q 'scripts/test-package.sh'; then
  if ! command -v sudo >/dev/null; then
    echo "test: the package stage will fail: it installs with apt-get, as root or through sudo, and there is no sudo"
  elif sudo -n true 2>/dev/null; then
    :
  elif [ -t 0 ] && sudo -v; then
    while sleep 60; do sudo -n -v 2>/dev/null || exit; done &
    sudo_keeper=$!
  else
    echo "test: the package stage will fail: it installs with apt-get through sudo, and sudo's password cannot be asked for without a terminal"
  fi
fi

# Every stage starts the displays and sound servers it uses. Nothing of the session this is run
# from (a developer's desktop) reaches them: no display, no session bus, no sound server, and a
# runtime folder of the run's own in which PulseAudio's clients start no server.
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE DBUS_SESSION_BUS_ADDRESS PULSE_SERVER \
  PIPEWIRE_REMOTE
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"; [ -z "${sudo_keeper:-}" ] || kill "$sudo_keeper" 2>/dev/null' EXIT
echo "autospawn = no" >"$XDG_RUNTIME_DIR/pulse-client.conf"
export PULSE_CLIENTCONFIG=$XDG_RUNTIME_DIR/pulse-client.conf

passed=0
failed=0
failures=()
for entry in "${selected[@]}"; do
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
[ "$failed" -eq 0 ] && [ "$passed" -eq "${#selected[@]}" ]
