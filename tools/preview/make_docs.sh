#!/usr/bin/env bash
# Makes the pictures in docs/ from the committed assets and the preview renderer:
#   docs/preview.gif        the composed animation, one whole cycle of 105 ticks at 10 a second
#   docs/frames.png         the seven frames of the strip in order, twice the size
#   docs/backdrop_tiled.png one period of the backdrop twice over, to check the seam
#   docs/icons.png          the icon theme's sizes and the 16-colour resource, at their real size
#                           and enlarged, on a dark and a light panel (tools/art_check.py)
#   docs/ticks.png          14 consecutive ticks as the window shows them, two rows of seven
#   docs/spectrogram.png    the loop sound's spectrogram beside the one of the clip it replaced
#                           (tools/art_check.py; the old clip comes from the git history)
#
#   tools/preview/make_docs.sh [BUILD_DIR]   (default build/native; builds vl_preview there)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/native}
# ImageMagick from Debian. Its PNGs carry no dates, so that remaking the pictures from the same
# assets leaves them byte for byte as they were.
nodates=(-define png:exclude-chunks=date,time)
convert=/usr/bin/convert
montage=/usr/bin/montage
docs=$root/docs
res=$root/res
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cmake --build "$build" --target vl_preview vl_asset_generator >/dev/null
"$build/res/generator/vl_asset_generator" --describe "$tmp/describe"
mkdir -p "$docs"

"$build/tools/preview/vl_preview" "$tmp/ticks" 105
$convert -delay 10 -loop 0 "$tmp"/ticks/tick_*.png -layers Optimize "$docs/preview.gif"

$montage "$tmp"/ticks/tick_00[1-9].png "$tmp"/ticks/tick_01[0-4].png -tile 7x2 -geometry +2+2 \
  -background '#404040' "${nodates[@]}" "$docs/ticks.png"

# The clip as it was before the bark was reworked, for comparison.
git -C "$root" show 7ef35b8:res/loop.wav >"$tmp/loop_before.wav"
"$root/tools/art_check.py" --res "$res" --spectrogram "$docs/spectrogram.png" \
  --spectrogram-beside "$tmp/loop_before.wav" --icon-sheet "$docs/icons.png" --describe "$tmp/describe" >/dev/null

$convert "$res/frame_strip.bmp" -crop 320x200 +repage "$tmp/frame_%d.png"
$montage "$tmp"/frame_[0-6].png -tile 4x2 -geometry +4+4 -background '#9a9a9a' "$tmp/frames.png"
$convert "$tmp/frames.png" -scale 200% "${nodates[@]}" "$docs/frames.png"

$convert "$res/backdrop.bmp" -crop 304x200+0+0 +repage "$tmp/period.png"
$convert "$tmp/period.png" "$tmp/period.png" +append -scale 200% "${nodates[@]}" "$docs/backdrop_tiled.png"

ls -l "$docs"
