#!/usr/bin/env bash
# The README's scripts/run.sh without a display, both ways: showing the demo catalogue, and
# previewing a small catalogue folder of this test's own whose pictures are named relative to it.
# Each run must end with exit code 0 and leave a 1280 x 720 screenshot of the catalogue as shown.
# The script runs the demo program this build made (QUILLMOOR_RUN_BUILD), so its set-up and build
# steps, the same scripts/setup.sh and scripts/build.sh the test command runs, are skipped.
#   run-script-test.sh <source folder> <build folder>
set -euo pipefail
top=$1 build=$2
im=${IMAGEMAGICK_CONVERT:-convert-im6.q16}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# The preview: a banner, a footer and one plug-in, each picture one flat colour.
mkdir -p "$work/preview/pictures"
"$im" -size 1280x135 xc:'#C03020' "$work/preview/pictures/banner.png"
"$im" -size 1280x90 xc:'#2040C0' "$work/preview/pictures/footer.png"
"$im" -size 60x60 xc:'#20A040' "$work/preview/pictures/plug-in.png"
cat >"$work/preview/catalogue.json" <<'JSON'
{ "Main Banners": [ { "Image URL": "pictures/banner.png", "Link URL": "https://example.com/banner" } ],
  "Footers": [ { "Image URL": "pictures/footer.png", "Link URL": "https://example.com/footer" } ],
  "Plugins": [ { "Name": "Preview", "Description": "The one plug-in of the preview",
                 "Image URL": "pictures/plug-in.png", "Product Page URL": "https://example.com/p" } ] }
JSON

# runScript <name> [folder]: scripts/run.sh headless; its screenshot ends up in $work/<name>.png.
runScript()
{
    local shot=$work/$1.png code=0
    (unset DISPLAY; export QUILLMOOR_RUN_BUILD=$build QUILLMOOR_SCREENSHOT=$shot
     bash "$top/scripts/run.sh" ${2:+"$2"}) >"$work/$1.log" 2>&1 || code=$?
    [ "$code" -eq 0 ] || { cat "$work/$1.log"; fail "$1: scripts/run.sh ended with exit code $code"; }
    [ -f "$shot" ] || { cat "$work/$1.log"; fail "$1: no screenshot at $shot"; }
    local size; size=$("$im" "$shot" -format '%wx%h' info:)
    [ "$size" = 1280x720 ] || fail "$1: the screenshot is $size, not 1280x720"
}

pixel() { "$im" "$1" -format "%[hex:p{$2,$3}]" info:; }

runScript demo
# The demo's first banner is dark at its left edge, where the waiting view is white.
[ "$("$im" "$work/demo.png" -format '%[fx:p{5,121}.intensity < 0.5]' info:)" = 1 ] \
    || fail "demo: the screenshot shows no banner"
echo "demo catalogue: exit code 0, screenshot with its banner"

runScript preview "$work/preview"
[ "$(pixel "$work/preview.png" 640 121)" = C03020 ] || fail "preview: the banner band shows $(pixel "$work/preview.png" 640 121)"
[ "$(pixel "$work/preview.png" 640 675)" = 2040C0 ] || fail "preview: the footer band shows $(pixel "$work/preview.png" 640 675)"
[ "$(pixel "$work/preview.png" 213 279)" = 20A040 ] || fail "preview: the plug-in's picture shows $(pixel "$work/preview.png" 213 279)"
echo "preview folder: exit code 0, screenshot with its banner, footer and plug-in picture"
