#!/usr/bin/env bash
# The README's scripts/run.sh without a display, both ways: showing the demo catalogue, and
# previewing a small catalogue folder of this test's own whose pictures are named relative to it;
# then previewing folders whose catalogue.json the program cannot read or shows only in part, each
# with the checker's finding that says why. Each run must end with exit code 0 and leave a
# 1280 x 720 screenshot of what the window shows.
# The checker's findings come before the window: in the log before the screenshot headless, and
# with a display already there while the window is open (the preview once more, on a display of
# its own, closed as its close button would close it).
# The script runs the demo program this build made (QUILLMOOR_RUN_BUILD), so its set-up and build
# steps, the same scripts/setup.sh and scripts/build.sh the test command runs, are skipped.
#   run-script-test.sh <source folder> <build folder>
set -euo pipefail
top=$1 build=$2 part=${3:-all}
source "$top/scripts/lib.sh"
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
    local findingsLine shotLine
    findingsLine=$(grep -n -m1 -F "What quillmoor-catalogue-check finds" "$work/$1.log" | cut -d: -f1)
    shotLine=$(grep -n -m1 -F "Screenshot of" "$work/$1.log" | cut -d: -f1)
    [ -n "$findingsLine" ] && [ -n "$shotLine" ] && [ "$findingsLine" -lt "$shotLine" ] \
        || { cat "$work/$1.log"; fail "$1: the checker's findings do not come before the window's screenshot"; }
}

# The preview with a display: the findings are printed while the window is open, before it closes.
previewWithDisplay()
{
    local log=$work/with-display.log appPid code=0
    QUILLMOOR_RUN_BUILD=$build bash "$top/scripts/run.sh" "$work/preview" >"$log" 2>&1 &
    appPid=$!
    findWindow 60 || { cat "$log"; fail "with a display: the window did not appear"; }
    grep -qF 'info catalogue: 1 main banner, 1 footer, 1 plug-in' "$log" \
        || { cat "$log"; fail "with a display: the checker's findings are not printed while the window is open"; }
    "$build/send-close-message" "$windowId"
    wait "$appPid" || code=$?
    [ "$code" -eq 0 ] || { cat "$log"; fail "with a display: scripts/run.sh ended with exit code $code"; }
    echo "preview with a display: the checker's findings printed while the window was open, exit code 0"
}

if [ "$part" = with-display ]; then
    previewWithDisplay
    exit 0
fi

runScript demo
# The demo's first banner is dark at its left edge, where the waiting view is white.
[ "$("$im" "$work/demo.png" -format '%[fx:p{5,121}.intensity < 0.5]' info:)" = 1 ] \
    || fail "demo: the screenshot shows no banner"
# The checker measures the grid's text without a display: Bramble Verb's description overflows.
finding='warning Plugins[2]."Description": too long for its text box at the opening size 1280 x 720: "Bramble Verb"'
grep -qF -- "$finding" "$work/demo.log" || { cat "$work/demo.log"; fail "demo: the checker's findings lack '$finding'"; }
echo "demo catalogue: exit code 0, screenshot with its banner, the checker's warning about Bramble Verb's description"

runScript preview "$work/preview"
[ "$(pixel "$work/preview.png" 640 121)" = C03020 ] || fail "preview: the banner band shows $(pixel "$work/preview.png" 640 121)"
[ "$(pixel "$work/preview.png" 640 675)" = 2040C0 ] || fail "preview: the footer band shows $(pixel "$work/preview.png" 640 675)"
[ "$(pixel "$work/preview.png" 213 279)" = 20A040 ] || fail "preview: the plug-in's picture shows $(pixel "$work/preview.png" 213 279)"
echo "preview folder: exit code 0, screenshot with its banner, footer and plug-in picture"

# Folders the preview shows all the same, each with the colour the banner band's left edge shows
# (white: the waiting view, or a band whose picture failed) and a line of the checker's findings:
#   html-page           an error page where the catalogue should be: the program cannot read it
#   trailing-comma      the preview's catalogue with a comma before a closing bracket, which the
#                       program's reader (the checker's too) accepts, and the checker warns of
#   unreachable-picture a banner at an address where nothing listens
mkdir -p "$work/html-page" "$work/unreachable-picture"
printf '<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>\n' \
    >"$work/html-page/catalogue.json"
cp -r "$work/preview" "$work/trailing-comma"
sed -i 's/} ] }$/}, ] }/' "$work/trailing-comma/catalogue.json"
sed 's|"pictures/banner.png"|"http://127.0.0.1:9/banner.png"|' "$work/preview/catalogue.json" >"$work/unreachable-picture/catalogue.json"
cp -r "$work/preview/pictures" "$work/unreachable-picture/"

while IFS='|' read -r name colour finding; do
    runScript "$name" "$work/$name"
    [ "$(pixel "$work/$name.png" 5 121)" = "$colour" ] || fail "$name: the banner band shows $(pixel "$work/$name.png" 5 121), not $colour"
    grep -qF -- "$finding" "$work/$name.log" || { cat "$work/$name.log"; fail "$name: the checker's findings lack '$finding'"; }
    echo "$name: exit code 0, screenshot, and the checker's finding '$finding'"
done <<'TABLE'
html-page|FFFFFF|(the body looks like an HTML page)
trailing-comma|C03020|warning catalogue: line 4, column 100: a comma before a closing bracket
unreachable-picture|FFFFFF|Main Banners[0]."Image URL": not shown: no answer
TABLE

"$top/scripts/with-xvfb.sh" bash "$0" "$top" "$build" with-display
