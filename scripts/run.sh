#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and shows a catalogue folder in it: by
# default the demo catalogue in demo/, or the folder given, served from 127.0.0.1 to the program's
# demo build. The folder holds catalogue.json; its "Image URL"s are absolute addresses or paths
# relative to the folder.
#
# With a display the window opens as usual. Without one (DISPLAY unset) the program runs on a
# private Xvfb display; once the catalogue is shown, or the program has found it unreadable, a
# screenshot is saved and the window closed. The local server takes a free port, which the demo
# build is told at start, and stops with the program either way. Before the window opens,
# quillmoor-catalogue-check's findings in the folder's catalogue are printed: why a picture is
# missing, a key misspelt, a link dead, why the catalogue cannot be read, so that they are read
# beside the window rather than after it. Any catalogue.json is shown so, whatever it holds.
#   scripts/run.sh [catalogue folder]
# QUILLMOOR_RUN_BUILD=<build folder> uses the demo program already built there and skips the set-up
# and the build (the tests run this script so).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"
folder=$(cd "${1:-$top/demo}" && pwd)
cd "$top"

[ -f "$folder/catalogue.json" ] || { echo "run: $folder holds no catalogue.json" >&2; exit 2; }

build=${QUILLMOOR_RUN_BUILD:-}
if [ -z "$build" ]; then
    build=build/release
    echo "== Installing what is missing (scripts/setup.sh)"
    bash scripts/setup.sh
    bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_TESTS=OFF
fi

work=$(mktemp -d)
trap 'stopCatalogueServer; rm -rf "$work"' EXIT

# The checker first: what it finds is printed before the window opens (whatever it is, it does not
# change the exit code) and decides how long a headless run waits.
"$build/quillmoor-catalogue-check" "$folder/catalogue.json" >"$work/findings" 2>&1 || true
echo "What quillmoor-catalogue-check finds in $folder/catalogue.json:"
cat "$work/findings"

startCatalogueServer "$work" --root "$folder" --resolve-relative --route /quillmoor-installer-json=/catalogue.json
echo "Serving $folder on http://127.0.0.1:$QUILLMOOR_CATALOGUE_PORT"
app=$build/quillmoor-installer-demo

if [ -n "${DISPLAY:-}" ]; then
    status=0
    "$app" || status=$?
    exit $status
fi

screenshot=${QUILLMOOR_SCREENSHOT:-$top/out/screenshot.png}
mkdir -p "$(dirname "$screenshot")"

# The program shows the catalogue once each of its pictures has arrived or failed, and a picture
# that never answers fails only after a minute. When the checker already found one that does not
# answer, the screenshot is taken after a few seconds, of whatever is shown then.
seconds=60
if grep -q "no answer" "$work/findings"; then
    seconds=5
    echo "The checker found pictures that do not answer: the screenshot is taken within $seconds s, of what is shown then."
fi
scripts/with-xvfb.sh bash scripts/screenshot-run.sh "$app" "$build/send-close-message" "$screenshot" "$seconds"
