#!/usr/bin/env bash
# Runs a command on a private Xvfb display, started here and stopped when the command ends.
#   scripts/with-xvfb.sh <command> [args...]
# Xvfb runs with -noreset and the window-manager atoms created up front: JUCE registers for the
# close message only when the X server already knows WM_PROTOCOLS and WM_DELETE_WINDOW.
set -euo pipefail

display=""
for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "with-xvfb: no free display" >&2; exit 1; }

Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfbPid=$!
trap 'kill "$xvfbPid" 2>/dev/null || true; wait "$xvfbPid" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
    DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done
DISPLAY="$display" xprop -root -f WM_PROTOCOLS 32a -set WM_PROTOCOLS WM_DELETE_WINDOW

DISPLAY="$display" "$@"
