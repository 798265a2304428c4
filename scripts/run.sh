#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
# With a display the window opens as usual. Without one (DISPLAY unset) it runs on a private Xvfb
# display, waits until the window has painted, saves a screenshot and closes the window.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
app=build/release/quillmoor-installer

if [ -n "${DISPLAY:-}" ]; then
    exec "$app"
fi

screenshot=${QUILLMOOR_SCREENSHOT:-$top/out/screenshot.png}
mkdir -p "$(dirname "$screenshot")"
scripts/with-xvfb.sh bash scripts/screenshot-run.sh "$app" build/release/tests/send-close-message "$screenshot"
echo "Screenshot of the window: $screenshot"
