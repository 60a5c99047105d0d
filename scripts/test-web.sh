#!/usr/bin/env bash
# The web page end to end in Chromium, Firefox ESR and WebKitGTK, side by side: the WebAssembly
# build (the web preset) served on 127.0.0.1, its pictures against the composed reference, its step
# rate, its frame, its keys, names and accessibility, its closing, its sound rendered offline, its
# failures, its service worker and the message boxes of the test build without two bitmaps. Closes
# with 'N passed, N failed'; exits non-zero if anything failed, or if the page cannot be built or
# an engine cannot be driven. Engines named as arguments run alone (chromium, firefox, webkit).
set -uo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "$1"
  echo "0 passed, 1 failed"
  exit 1
}

for tool in emcc node npm chromium firefox-esr WebKitWebDriver Xvfb pulseaudio; do
  command -v "$tool" >/dev/null || fail "no $tool: scripts/install-deps.sh installs it"
done
export NODE_PATH=/usr/share/nodejs
if ! { cmake --preset web >/dev/null && cmake --build --preset web; } >/dev/null; then
  fail "the web page does not build"
fi
# puppeteer-core and axe-core as the committed lock file has them.
(cd tests/e2e/web && npm ci --no-audit --no-fund --loglevel=error) || fail "npm ci failed in tests/e2e/web"

exec /usr/bin/python3 -m tests.e2e.web.run build/web/page build/web/test-page-no101_103 res build/web/web-e2e "$@"
