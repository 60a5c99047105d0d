#!/usr/bin/env bash
# Measures the native program and the Windows program under Wine in one run on this machine,
# 30 s each (or the seconds given) at the default size and maximised: steps per second, CPU
# time (Wine's with wineserver), the ratio, wake-ups, peak resident memory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test >/dev/null
cmake --preset native >/dev/null
cmake --build --preset native --target vintalume
cmake --preset windows >/dev/null
cmake --build --preset windows --target vintalume
exec /usr/bin/python3 -m tools.measure.side_by_side build/native build/windows res "$@"
