#!/usr/bin/env bash
# The native program end to end: the real binary on SDL2 in Xvfb (and under openbox for the
# window manager's cases, and on a headless sway), its pictures against the composed reference,
# its sound through SDL's disk driver and PulseAudio servers of its own, the desktop failing
# under it, and the same scenario run on the Windows program under Wine.
# Arguments go to pytest (-k NAME, or --only A,B for the cases whose names hold A or B).
# Closes with pytest's summary; exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

# The window destroyed under a window manager hung one run in three or four: a case runs it
# this many times, every run on an X server and openbox of its own.
WINDOWCLOSE_RUNS=50

build() {
  local preset=$1 target=$2
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target "$target" >/dev/null
}

# The cases need all three builds: the comparison the Windows program, the display faults the
# sanitised one. A build that fails fails the stage, rather than leaving an earlier build's file
# to be tested.
for what in "native vintalume" "native vintalume_no101_103" "windows vintalume" "asan vintalume"; do
  # shellcheck disable=SC2086  # preset and target are two words on purpose
  if ! build $what; then
    echo "the build of $what failed"
    echo "0 passed, 1 failed"
    exit 1
  fi
done

exec /usr/bin/python3 -m pytest -v -s tests/e2e/native --native-build build/native --res res \
  --windows-build build/windows --asan-build build/asan --artifacts build/native/native-e2e \
  --windowclose-runs "$WINDOWCLOSE_RUNS" "$@"
