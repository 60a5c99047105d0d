#!/usr/bin/env bash
# Builds the web page and prints its figures: the page weight gzipped and the time to its first
# picture in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."

export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
(cd tests/e2e/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
exec /usr/bin/python3 -m tools.measure.web build/web/page "$@"
