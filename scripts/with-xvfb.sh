#!/usr/bin/env bash
# Runs a command on a private Xvfb display, started here and stopped when the command ends.
#   scripts/with-xvfb.sh <command> [args...]
# QUILLMOOR_WM=openbox (or fluxbox) runs that window manager on the display, as a user's desktop
# has one; the command starts once it has taken charge of the screen. openbox runs with its
# packaged settings, whatever the user's own.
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
wmPid=""
trap 'if [ -n "$wmPid" ]; then kill "$wmPid" 2>/dev/null || true; wait "$wmPid" 2>/dev/null || true; fi
      kill "$xvfbPid" 2>/dev/null || true; wait "$xvfbPid" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
    DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done
DISPLAY="$display" xprop -root -f WM_PROTOCOLS 32a -set WM_PROTOCOLS WM_DELETE_WINDOW

if [ -n "${QUILLMOOR_WM:-}" ]; then
    case "$QUILLMOOR_WM" in
        openbox) wm=(openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml) ;;
        *)       wm=("$QUILLMOOR_WM") ;;
    esac
    DISPLAY="$display" "${wm[@]}" >/dev/null 2>&1 &
    wmPid=$!
    # A window manager in charge names itself on the root window (_NET_SUPPORTING_WM_CHECK).
    for _ in $(seq 1 200); do
        DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        kill -0 "$wmPid" 2>/dev/null || { echo "with-xvfb: $QUILLMOOR_WM did not start" >&2; exit 1; }
        sleep 0.05
    done
fi

DISPLAY="$display" "$@"
