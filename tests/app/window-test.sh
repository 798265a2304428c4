#!/usr/bin/env bash
# The real program on the test run's X display: one window titled "Quillmoor Installer", 1280 x 720,
# centred on the screen; the window manager's close message ends the process with exit code 0.
#   window-test.sh <quillmoor-installer> <send-close-message>
set -euo pipefail
app=$1 closer=$2
: "${DISPLAY:?the window test needs an X display (run it under scripts/with-xvfb.sh)}"
source "$(dirname "$0")/../../scripts/lib.sh"

"$app" --some ignored arguments &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT

id=$(bash "$quillmoorTop/scripts/find-window.sh" "$pid" 10) || { echo "no window appeared"; exit 1; }
ids=$(xdotool search --onlyvisible --pid "$pid" --name '^Quillmoor Installer$' 2>/dev/null || true)
[ "$ids" = "$id" ] || { echo "expected one window, found: '$ids'"; exit 1; }

info=$(xwininfo -id "$id")
read -r screenW screenH < <(xdpyinfo | awk '/dimensions:/ { split ($2, d, "x"); print d[1], d[2] }')
x=$(echo "$info" | awk '/Absolute upper-left X/ { print $4 }')
y=$(echo "$info" | awk '/Absolute upper-left Y/ { print $4 }')
w=$(echo "$info" | awk '/Width:/ { print $2 }')
h=$(echo "$info" | awk '/Height:/ { print $2 }')
echo "window $id at $x,$y size ${w}x$h on a ${screenW}x$screenH screen"
[ "$w" -eq 1280 ] && [ "$h" -eq 720 ] || { echo "wrong size"; exit 1; }
[ "$x" -eq $(( (screenW - 1280) / 2 )) ] && [ "$y" -eq $(( (screenH - 720) / 2 )) ] || { echo "not centred"; exit 1; }
xprop -id "$id" WM_NAME | grep -q '"Quillmoor Installer"' || { echo "wrong title"; exit 1; }

code=0
closeWindow "$closer" "$id" "$pid" 100 || code=$?
[ "$code" -eq 0 ] || { echo "exit code $code"; exit 1; }
trap - EXIT
echo "exit code 0"
