#!/usr/bin/env bash
# The native program for 64-bit ARM, run here under qemu-user: the native-arm64 preset's build
# (cross-built with Debian's aarch64-linux-gnu compilers against the arm64 libraries multiarch
# installs), its unit and scene tests under ctest (each test run through qemu-aarch64, the
# preset's emulator), then the program end to end in Xvfb, and under openbox, through
# qemu-aarch64: the native end-to-end cases marked `cross`, on this build. The arm64 package's
# checks are the package stage's. Arguments go to pytest.
# Exits non-zero if anything failed, or if the build failed.
set -uo pipefail
cd "$(dirname "$0")/.."

if ! { cmake --preset native-arm64 >/dev/null && cmake --build --preset native-arm64; }; then
  echo "the arm64 build failed"
  exit 1
fi

# All but the hour of ticks, which under qemu-user alone takes two minutes: every state of the
# cycle is composed and checked by the other scene tests, and the hour runs in the native stages.
ctest --preset native-arm64 -j "$(nproc)" -E '^AppTest\.AnHourOfTicks'
units=$?

/usr/bin/python3 -m pytest -v -s tests/e2e/native -m cross -k "not ASan" \
  --native-build build/native-arm64 --res res --artifacts build/native-arm64/native-e2e "$@"
cases=$?
[ "$units" -eq 0 ] && [ "$cases" -eq 0 ]
