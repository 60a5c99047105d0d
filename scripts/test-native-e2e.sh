#!/usr/bin/env bash
# The native program end to end: the real binary on SDL2 in Xvfb (and under openbox for the
# window manager's cases), its pictures against the composed reference, its sound through SDL's
# disk driver, and the same scenario run on the Windows program under Wine.
# Closes with 'N passed, N failed'; exits non-zero if anything failed. Arguments go to the runner
# (--only A,B runs the cases whose names contain A or B); with any, the windowclose loop is left out.
set -uo pipefail
cd "$(dirname "$0")/.."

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

/usr/bin/python3 -m tests.e2e.native.run build/native res build/windows \
  build/native/native-e2e build/asan "$@"
cases=$?
[ $# -eq 0 ] || exit $cases

# The window destroyed under a window manager hung one run in three or four: the whole loop,
# every run on an X server and openbox of its own.
loop_dir=$(mktemp -d)
echo
echo "windowclose under openbox, $WINDOWCLOSE_RUNS runs:"
/usr/bin/python3 -m tests.e2e.native.x_kill_loop build/native/vintalume "$WINDOWCLOSE_RUNS" \
  "$loop_dir" windowclose-wm
loop=$?
rm -rf "$loop_dir"
[ "$cases" -eq 0 ] && [ "$loop" -eq 0 ]
