#!/usr/bin/env bash
# Builds the web page and serves it on 127.0.0.1, compressed, only the page's own files; prints the
# address to open. PORT (default 8080) picks the port.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web --target vintalume
exec /usr/bin/python3 -m harness.page_server build/web/page "${PORT:-8080}"
