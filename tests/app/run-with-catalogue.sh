#!/usr/bin/env bash
# One whole run of the installer's test build, from start to close, with a catalogue served from a
# folder: the program starts (under a runner such as valgrind or /usr/bin/time, if given), reports
# the catalogue shown (with every picture fetched or failed) and shows its first banner, and is
# closed the way its close button would. Exits with the program's (or the runner's) exit code.
# The server takes a free port and the program asks it (QUILLMOOR_CATALOGUE_PORT).
#   run-with-catalogue.sh <app> <send-close-message> <python> <server script> <folder with catalogue.json> [runner...]
# The catalogue's picture addresses may be relative to the folder (the server resolves them).
set -euo pipefail
app=$1 closer=$2 python=$3 serverScript=$4 folder=$5
shift 5
runner=("$@")
: "${DISPLAY:?the run needs an X display (run it under scripts/with-xvfb.sh)}"
source "$(dirname "$0")/../../scripts/lib.sh"
catalogueServer=("$python" "$serverScript")

work=$(mktemp -d)
trap '[ -n "$appPid" ] && kill -9 "$appPid" 2>/dev/null; stopCatalogueServer; rm -rf "$work"' EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }

startCatalogueServer "$work" --root "$folder" --resolve-relative --route /quillmoor-installer-json=/catalogue.json \
    || fail "the test server did not start"

# The first banner drawn in the banner band: its left edge is dark where the waiting view is white.
bannerShown()
{
    captureWindow "$work/shot.png" 2>/dev/null \
        && [ "$("$im" "$work/shot.png" -format '%[fx:p{5,121}.intensity < 0.5]' info:)" = 1 ]
}

# Slow runners (valgrind) take minutes for what takes a second otherwise.
QUILLMOOR_STATUS_FILE=$work/status "${runner[@]}" "$app" &
appPid=$!

waitFor 6000 findWindow || fail "no window appeared"
waitForCatalogue "$work/status" 600 "$appPid" || fail "the catalogue was not shown"
waitFor 6000 bannerShown || fail "the catalogue's banner is not on screen"
echo "catalogue shown: $(numRequests "$work") requests"

code=0
closeWindow "$closer" "$windowId" "$appPid" 6000 || code=$?
[ "$code" -ne 124 ] || fail "the close message did not end the program"
appPid=""
echo "exit code $code"
exit "$code"
