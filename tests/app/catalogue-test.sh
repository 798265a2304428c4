#!/usr/bin/env bash
# The installer's test build, whose catalogue address is http://127.0.0.1:<port>/quillmoor-installer-json
# with the port given in QUILLMOOR_CATALOGUE_PORT, on the test run's X display, against
# tests/server/catalogue_server.py on a free port:
#  1. the catalogue appears (its red banner in the banner band) with each of its pictures asked for
#     once; closing the window then ends the process with code 0 (what each band and cell shows is
#     app.storefront_populated's to check);
#  2. closing the window while the catalogue or its pictures are still downloading ends the process
#     with code 0, every time, at several moments of the download.
#   catalogue-test.sh <app> <send-close-message> <python> <server script> <fixtures folder>
set -euo pipefail
app=$1 closer=$2 python=$3 serverScript=$4 fixtures=$5
: "${DISPLAY:?the window test needs an X display (run it under scripts/with-xvfb.sh)}"
source "$(dirname "$0")/../../scripts/lib.sh"
catalogueServer=("$python" "$serverScript")

work=$(mktemp -d)
mkdir "$work/root"

cleanup()
{
    [ -n "$appPid" ] && kill -9 "$appPid" 2>/dev/null || true
    stopCatalogueServer
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; [ -f "$work/requests.log" ] && { echo "requests:"; cat "$work/requests.log"; }; exit 1; }

hasRequests() { [ "$(numRequests "$work")" -ge "$1" ]; }

# writeCatalogue <picture path prefix> <number of plug-ins>: banners red.png, footers blue.gif,
# plug-ins green.jpg, every picture under the prefix (e.g. /slow/300).
writeCatalogue()
{
    "$python" - "$work/root/quillmoor-installer-json" "http://127.0.0.1:$QUILLMOOR_CATALOGUE_PORT$1" "$2" <<'PY'
import json, sys
path, base, plugins = sys.argv[1], sys.argv[2], int(sys.argv[3])
entry = lambda picture, i: {"Image URL": "%s/%s?n=%d" % (base, picture, i), "Link URL": "https://example.com/%d" % i}
catalogue = {
    "Main Banners": [entry("red.png", i) for i in range(2)],
    "Footers": [entry("blue.gif", i) for i in range(2)],
    "Plugins": [dict(entry("green.jpg", i), Name="Plug-in %d" % i, Description="Made for testing") for i in range(plugins)],
}
with open(path, "w") as f:
    json.dump(catalogue, f)
PY
}

# startServer [route...]: the test server on a free port, answering with the routes given; the
# program started next asks that port.
startServer()
{
    local routes=() route
    for route in "$@"; do routes+=(--route "$route"); done
    startCatalogueServer "$work" --root "$work/root" --root "$fixtures" "${routes[@]}" || fail "the test server did not start"
}

startApp()
{
    "$app" &
    appPid=$!
    waitFor 200 findWindow || fail "no window appeared"
}

# closeAndExpectCleanExit <what>: the close message, then the process must end with code 0.
closeAndExpectCleanExit()
{
    local code=0
    closeWindow "$closer" "$windowId" "$appPid" || code=$?
    [ "$code" -ne 124 ] || fail "$1: the close message did not end the program"
    appPid=""
    [ "$code" -eq 0 ] || fail "$1: exit code $code"
    echo "$1: exit code 0"
}

bannerIsRed() { captureWindow "$work/shot.png" 2>/dev/null && [ "$(pixel "$work/shot.png" 640 121)" = FF0000 ]; }

#==================================================================================================
# 1. The catalogue appears: the program reports it shown (QUILLMOOR_STATUS_FILE) and its banner is
# on screen.
startServer
writeCatalogue "" 2
export QUILLMOOR_STATUS_FILE=$work/status
startApp
waitForCatalogue "$work/status" 60 "$appPid" || fail "the program did not report the catalogue shown"
unset QUILLMOOR_STATUS_FILE
waitFor 300 bannerIsRed || fail "the banner band never showed the red banner (last: $(pixel "$work/shot.png" 640 121))"
echo "catalogue shown; requests: $(numRequests "$work")"
[ "$(numRequests "$work")" -eq 7 ] || fail "expected the catalogue and 6 pictures to be requested, each once"

closeAndExpectCleanExit "closed after the catalogue appeared"

#==================================================================================================
# 2. Closing mid-download, at different moments.

# The catalogue request never answered.
startServer /quillmoor-installer-json=/hang/quillmoor-installer-json
for run in 1 2 3; do
    before=$(numRequests "$work")
    startApp
    [ "$run" -eq 1 ] || waitFor 200 hasRequests $((before + 1)) || fail "the catalogue was not requested"
    closeAndExpectCleanExit "run $run, catalogue request unanswered"
done

# The catalogue arriving slowly.
startServer /quillmoor-installer-json=/slow/1500/quillmoor-installer-json
for run in 4 5 6; do
    before=$(numRequests "$work")
    startApp
    waitFor 200 hasRequests $((before + 1)) || fail "the catalogue was not requested"
    closeAndExpectCleanExit "run $run, catalogue still arriving"
done

# The pictures arriving slowly: closed after 1 to 4 of them were asked for.
startServer
writeCatalogue /slow/300 8
for run in 7 8 9 10; do
    before=$(numRequests "$work")
    startApp
    waitFor 200 hasRequests $((before + 1 + run - 6)) || fail "the pictures were not requested"
    closeAndExpectCleanExit "run $run, picture $((run - 6)) of 12 downloading"
done

echo "all runs ended with exit code 0"
