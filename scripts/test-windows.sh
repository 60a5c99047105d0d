#!/usr/bin/env bash
# Builds the Windows program (windows preset) and runs its tests: the executable and its resource
# table, then the program under Wine inside Xvfb, with the test builds that leave out bitmaps.
# Arguments go to pytest (-k NAME, or --only A,B for the cases whose names hold A or B).
# Closes with pytest's summary; exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

if ! { cmake --preset windows >/dev/null && cmake --build --preset windows; }; then
  echo "the windows build failed"
  echo "0 passed, 1 failed"
  exit 1
fi
# Debian's python3, which has numpy, PIL and pefile; another python3 may come first on PATH.
exec /usr/bin/python3 -m pytest -v -s tests/e2e/windows --windows-build build/windows --res res "$@"
