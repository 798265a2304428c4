#!/usr/bin/env bash
# One whole run of the installer's test build, from start to close, with a catalogue served from a
# folder: the program starts (under a runner such as valgrind or /usr/bin/time, if given), shows the
# catalogue's first banner once every picture has been fetched, and is closed the way its close
# button would. Exits with the program's (or the runner's) exit code.
# The server takes a free port and the program asks it (QUILLMOOR_CATALOGUE_PORT).
#   run-with-catalogue.sh <app> <send-close-message> <python> <server script> <folder with catalogue.json> [runner...]
# The catalogue's picture addresses may be relative to the folder (the server resolves them).
set -euo pipefail
app=$1 closer=$2 python=$3 serverScript=$4 folder=$5
shift 5
runner=("$@")
: "${DISPLAY:?the run needs an X display (run it under scripts/with-xvfb.sh)}"
im=${IMAGEMAGICK_CONVERT:-convert-im6.q16}

work=$(mktemp -d)
serverPid="" appPid="" windowId=""
trap '[ -n "$appPid" ] && kill -9 "$appPid" 2>/dev/null; [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAILED: $*" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$python" "$serverScript" --root "$folder" --port 0 --port-file "$work/port" --log "$work/requests.log" \
    --resolve-relative --route /quillmoor-installer-json=/catalogue.json 2>"$work/server.err" &
serverPid=$!
waitFor 200 test -s "$work/port" || { cat "$work/server.err" >&2; fail "the test server did not start"; }
export QUILLMOOR_CATALOGUE_PORT; QUILLMOOR_CATALOGUE_PORT=$(head -n 1 "$work/port")

numPictures=$(grep -o '"Image URL"' "$folder/catalogue.json" | wc -l)

"${runner[@]}" "$app" &
appPid=$!

allFetched() { [ -f "$work/requests.log" ] && [ "$(wc -l < "$work/requests.log")" -ge $((numPictures + 1)) ]; }

# The first banner drawn in the banner band: its left edge is dark where the waiting view is white.
bannerShown()
{
    captureWindow "$work/shot.png" 2>/dev/null \
        && [ "$("$im" "$work/shot.png" -format '%[fx:p{5,121}.intensity < 0.5]' info:)" = 1 ]
}

waitFor 6000 findWindow || fail "no window appeared"
waitFor 6000 allFetched || fail "not every picture was requested: $(wc -l < "$work/requests.log") requests"
waitFor 6000 bannerShown || fail "the catalogue was not shown"
echo "catalogue shown: $(wc -l < "$work/requests.log") requests"

"$closer" "$windowId"

for _ in $(seq 1 6000); do
    kill -0 "$appPid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$appPid" 2>/dev/null && fail "the close message did not end the program"

code=0
wait "$appPid" || code=$?
appPid=""
echo "exit code $code"
exit "$code"
