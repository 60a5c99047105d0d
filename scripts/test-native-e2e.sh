#!/usr/bin/env bash
# The native program end to end: the real binary on SDL2 in Xvfb (and under openbox for the
# window manager's cases), its pictures against the composed reference, its sound through SDL's
# disk driver, and the same scenario run on the Windows program under Wine.
# Closes with 'N passed, N failed'; exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

WINDOWCLOSE_RUNS=50

build() {
  local preset=$1 target=$2
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" --target "$target"
}

if ! { build native vintalume && build native vintalume_no101_103; } >/dev/null; then
  echo "the native program does not build"
  echo "0 passed, 1 failed"
  exit 1
fi
# The comparison needs the Windows program, the display faults the sanitised build; without
# one, its cases fail and say why.
build windows vintalume >/dev/null || echo "the Windows program does not build"
build asan vintalume >/dev/null || echo "the sanitised native program does not build"

/usr/bin/python3 -m tests.native_e2e.run_native_e2e build/native res build/windows \
  build/native/native-e2e build/asan
cases=$?

# The window destroyed under a window manager hung one run in three or four: the whole loop,
# every run on an X server and openbox of its own.
loop_dir=$(mktemp -d)
echo
echo "windowclose under openbox, $WINDOWCLOSE_RUNS runs:"
/usr/bin/python3 -m tests.native_e2e.x_kill_loop build/native/vintalume "$WINDOWCLOSE_RUNS" \
  "$loop_dir" windowclose-wm
loop=$?
rm -rf "$loop_dir"
[ "$cases" -eq 0 ] && [ "$loop" -eq 0 ]
