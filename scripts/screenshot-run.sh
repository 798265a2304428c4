#!/usr/bin/env bash
# Starts the demo or test build on the current display, waits for its window and then up to
# <seconds> for the catalogue to be shown (waitForCatalogue in scripts/lib.sh), saves a screenshot of
# what the window shows then and closes the window the way its close button would. Says what the
# screenshot shows; exits with the program's exit code.
#   screenshot-run.sh <app> <send-close-message> <screenshot.png> <seconds>
set -euo pipefail
source "$(dirname "$0")/lib.sh"
app=$1 closer=$2 screenshot=$3 seconds=$4

status=$(mktemp)
QUILLMOOR_STATUS_FILE=$status "$app" &
appPid=$!
trap 'kill -9 "$appPid" 2>/dev/null || true; rm -f "$status"' EXIT

findWindow 30 || { echo "the window did not appear" >&2; exit 1; }
if waitForCatalogue "$status" "$seconds" "$appPid"; then
    shows="the catalogue as shown"
else
    shows="what the window showed then"
fi
captureWindow "$screenshot"
echo "Screenshot of $shows: $screenshot"

code=0
closeWindow "$closer" "$windowId" "$appPid" || code=$?
exit "$code"
