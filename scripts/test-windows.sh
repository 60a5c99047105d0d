#!/usr/bin/env bash
# Builds the Windows program (windows preset) and runs its tests: the executable and its resource
# table, then the program under Wine inside Xvfb, with the test builds that leave out bitmaps.
# Closes with 'N passed, N failed'; exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

if ! { cmake --preset windows >/dev/null && cmake --build --preset windows; }; then
  echo "the windows build failed"
  echo "0 passed, 1 failed"
  exit 1
fi
# Debian's python3, which has numpy and PIL; another python3 may come first on PATH.
exec /usr/bin/python3 -m tests.e2e.windows.run build/windows res "$@"
