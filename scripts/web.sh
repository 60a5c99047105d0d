#!/usr/bin/env bash
# Builds the web page and serves it on 127.0.0.1; prints the address to open. PORT (default 8080)
# picks the port.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web --target vintalume
port=${PORT:-8080}
echo "Vintalume: http://127.0.0.1:$port/vintalume.html"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/page
