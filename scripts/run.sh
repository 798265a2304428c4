#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and shows a catalogue folder in it: by
# default the demo catalogue in demo/, or the folder given, served from 127.0.0.1 to the program's
# demo build. The folder holds catalogue.json; its "Image URL"s are absolute addresses or paths
# relative to the folder.
#
# With a display the window opens as usual. Without one (DISPLAY unset) the program runs on a
# private Xvfb display; once the catalogue has arrived a screenshot is saved and the window closed.
# The local server takes a free port, which the demo build is told at start, and stops with the
# program either way. Then quillmoor-catalogue-check prints what it finds in the folder's
# catalogue: why a picture is missing, a key misspelt, a link dead.
#   scripts/run.sh [catalogue folder]
# QUILLMOOR_RUN_BUILD=<build folder> uses the demo program already built there and skips the set-up
# and the build (the tests run this script so).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=$(cd "${1:-$top/demo}" && pwd)
cd "$top"

[ -f "$folder/catalogue.json" ] || { echo "run: $folder holds no catalogue.json" >&2; exit 2; }

build=${QUILLMOOR_RUN_BUILD:-}
if [ -z "$build" ]; then
    build=build/release
    bash scripts/setup.sh
    bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_TESTS=OFF >/dev/null
fi

work=$(mktemp -d)
serverPid=""
stopServer()
{
    [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null && wait "$serverPid" 2>/dev/null || true
    rm -rf "$work"
}
trap stopServer EXIT

python3 tests/server/catalogue_server.py --root "$folder" --port 0 --port-file "$work/port" \
    --log "$work/requests.log" --resolve-relative --route /quillmoor-installer-json=/catalogue.json \
    2>"$work/server.err" &
serverPid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; kill -0 "$serverPid" 2>/dev/null || break; sleep 0.05; done
[ -s "$work/port" ] || { cat "$work/server.err" >&2; echo "run: the catalogue server did not start" >&2; exit 1; }
port=$(head -n 1 "$work/port")
export QUILLMOOR_CATALOGUE_PORT=$port
echo "Serving $folder on http://127.0.0.1:$port"

app=$build/quillmoor-installer-demo

# The checker's findings come after the window, whatever they are: they do not change the exit code.
printFindings()
{
    echo "What quillmoor-catalogue-check finds in $folder/catalogue.json:"
    "$build/quillmoor-catalogue-check" "$folder/catalogue.json" || true
}

if [ -n "${DISPLAY:-}" ]; then
    status=0
    "$app" || status=$?
    printFindings
    exit $status
fi

screenshot=${QUILLMOOR_SCREENSHOT:-$top/out/screenshot.png}
mkdir -p "$(dirname "$screenshot")"

# Ready once the catalogue and each picture it names have been asked for (an entry without a picture
# address asks for none), and a moment has passed
# for the last answer to arrive and be shown.
pictures=$(python3 -c 'import json, sys
c = json.load(open(sys.argv[1], encoding="utf-8"))
print(sum(1 for key in ("Main Banners", "Footers", "Plugins") for e in (c.get(key) or []) if isinstance(e, dict) and e.get("Image URL")))' "$folder/catalogue.json")
ready="test \$(wc -l < '$work/requests.log' 2>/dev/null || echo 0) -ge $((pictures + 1)) && sleep 1"

scripts/with-xvfb.sh bash scripts/screenshot-run.sh "$app" "$build/send-close-message" "$screenshot" "$ready"
echo "Screenshot of the window: $screenshot"
printFindings
