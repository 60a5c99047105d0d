#!/usr/bin/env bash
# Measures the Windows program under Wine in Xvfb over 30 s (or the seconds given): animation
# steps presented per second, and the CPU time of the program and wineserver.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset windows >/dev/null
cmake --build --preset windows --target vintalume
exec /usr/bin/python3 -m tools.measure.wine build/windows res "$@"
