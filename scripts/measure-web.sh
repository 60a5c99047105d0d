#!/usr/bin/env bash
# Builds the web page and prints its figures: the page weight compressed, the time to its first
# picture in headless Chromium locally and on the slow-4G profile, and (with --cpu) the CPU of all
# the browser's processes with the page against an animated picture of the same window, three
# alternating runs of 30 s at pixel ratios 1 and 2 (about ten minutes; needs the native preset's
# vl_preview for the picture), and (with --lighthouse) Lighthouse's scores on both presets.
# VL_ENGINE=firefox measures the first picture and the CPU in Firefox ESR instead.
set -euo pipefail
cd "$(dirname "$0")/.."

export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
(cd tests/e2e/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
/usr/bin/python3 -m tools.measure.web build/web/page
if [[ ${1:-} == --lighthouse ]]; then
  (cd tools/measure/lighthouse && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  /usr/bin/python3 -m tools.measure.lighthouse build/web/page
fi
if [[ ${1:-} == --cpu ]]; then
  cmake --preset native >/dev/null
  cmake --build --preset native --target vl_preview >/dev/null
  /usr/bin/python3 -m tools.measure.web_cpu build/web/page build/native/tools/preview/vl_preview
fi
