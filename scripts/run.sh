#!/usr/bin/env bash
# Sets up what the build needs, builds the native program and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target vintalume
exec build/native/vintalume
