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
app=$1 closer=$2 python=$3 serverScript=$4 fixtures=$5 port=""
: "${DISPLAY:?the window test needs an X display (run it under scripts/with-xvfb.sh)}"
im=${IMAGEMAGICK_CONVERT:-convert-im6.q16}

work=$(mktemp -d)
mkdir "$work/root"
serverPid="" appPid="" windowId=""

cleanup()
{
    [ -n "$appPid" ] && kill -9 "$appPid" 2>/dev/null || true
    [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; [ -f "$work/requests.log" ] && { echo "requests:"; cat "$work/requests.log"; }; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

numRequests() { [ -f "$work/requests.log" ] && wc -l < "$work/requests.log" || echo 0; }
hasRequests() { [ "$(numRequests)" -ge "$1" ]; }

# writeCatalogue <picture path prefix> <number of plug-ins>: banners red.png, footers blue.gif,
# plug-ins green.jpg, every picture under the prefix (e.g. /slow/300).
writeCatalogue()
{
    "$python" - "$work/root/quillmoor-installer-json" "http://127.0.0.1:$port$1" "$2" <<'PY'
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
    stopServer
    rm -f "$work/port" "$work/requests.log"
    local routes=()
    for r in "$@"; do routes+=(--route "$r"); done
    "$python" "$serverScript" --root "$work/root" --root "$fixtures" --port 0 \
        --port-file "$work/port" --log "$work/requests.log" "${routes[@]}" 2>"$work/server.err" &
    serverPid=$!
    waitFor 200 test -s "$work/port" || { cat "$work/server.err"; fail "the test server did not start"; }
    port=$(head -n 1 "$work/port")
    export QUILLMOOR_CATALOGUE_PORT=$port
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
    "$closer" "$windowId"
    waitFor 300 bash -c "! kill -0 $appPid 2>/dev/null" || fail "$1: the close message did not end the program"
    local code=0
    wait "$appPid" || code=$?
    appPid=""
    [ "$code" -eq 0 ] || fail "$1: exit code $code"
    echo "$1: exit code 0"
}

pixel() { "$im" "$work/shot.png" -format "%[hex:p{$1,$2}]" info:; }

bannerIsRed()
{
    captureWindow "$work/shot.png" 2>/dev/null && [ "$(pixel 640 121)" = FF0000 ]
}

#==================================================================================================
# 1. The catalogue appears.
startServer
writeCatalogue "" 2
startApp
waitFor 300 bannerIsRed || fail "the banner band never showed the red banner (last: $(pixel 640 121))"
echo "catalogue shown; requests: $(numRequests)"
[ "$(numRequests)" -eq 7 ] || fail "expected the catalogue and 6 pictures to be requested, each once"

closeAndExpectCleanExit "closed after the catalogue appeared"

#==================================================================================================
# 2. Closing mid-download, at different moments.

# The catalogue request never answered.
startServer /quillmoor-installer-json=/hang/quillmoor-installer-json
for run in 1 2 3; do
    before=$(numRequests)
    startApp
    [ "$run" -eq 1 ] || waitFor 200 hasRequests $((before + 1)) || fail "the catalogue was not requested"
    closeAndExpectCleanExit "run $run, catalogue request unanswered"
done

# The catalogue arriving slowly.
startServer /quillmoor-installer-json=/slow/1500/quillmoor-installer-json
for run in 4 5 6; do
    before=$(numRequests)
    startApp
    waitFor 200 hasRequests $((before + 1)) || fail "the catalogue was not requested"
    closeAndExpectCleanExit "run $run, catalogue still arriving"
done

# The pictures arriving slowly: closed after 1 to 4 of them were asked for.
startServer
writeCatalogue /slow/300 8
for run in 7 8 9 10; do
    before=$(numRequests)
    startApp
    waitFor 200 hasRequests $((before + 1 + run - 6)) || fail "the pictures were not requested"
    closeAndExpectCleanExit "run $run, picture $((run - 6)) of 12 downloading"
done

echo "all runs ended with exit code 0"
