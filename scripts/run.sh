#!/usr/bin/env bash
# Installs what building the native program needs (and nothing the tests need), builds the
# program alone in build/run and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run --target vintalume
exec build/run/vintalume
