#!/usr/bin/env bash
# Runs a command on a private Xvfb display, started here and stopped when the command ends.
#   scripts/with-xvfb.sh <command> [args...]
# The server picks a free display itself (-displayfd) and admits only clients holding the cookie in
# its own authority file, so a run never lands on another run's display, even when many start at
# once. Xvfb runs with -noreset and the window-manager atoms created up front: JUCE registers for
# the close message only when the X server already knows WM_PROTOCOLS and WM_DELETE_WINDOW.
# QUILLMOOR_WM=openbox (or fluxbox) runs that window manager on the display, as a user's desktop
# has one; the command starts once it has taken charge of the screen. openbox runs with its
# packaged settings, whatever the user's own. QUILLMOOR_SCREEN sets the screen's size and depth
# (default 1920x1080x24); QUILLMOOR_SCALE=2 runs an XSETTINGS manager (xsettingsd) that gives the
# display scale as a HiDPI desktop does (Gdk/WindowScalingFactor); JUCE reads it only with a window
# manager running.
set -euo pipefail

work=$(mktemp -d)
xvfbPid=""
wmPid=""
settingsPid=""
stop()
{
    [ -z "$settingsPid" ] || { kill "$settingsPid" 2>/dev/null || true; wait "$settingsPid" 2>/dev/null || true; }
    [ -z "$wmPid" ] || { kill "$wmPid" 2>/dev/null || true; wait "$wmPid" 2>/dev/null || true; }
    [ -z "$xvfbPid" ] || { kill "$xvfbPid" 2>/dev/null || true; wait "$xvfbPid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap stop EXIT

# The server admits the holders of one cookie, which it reads from its own file at start; clients
# find it in theirs once the display's number is known.
cookie=$(mcookie)
: >"$work/server-authority"
xauth -q -f "$work/server-authority" add :0 . "$cookie"

exec {displayFd}<> <(:)
Xvfb -displayfd "$displayFd" -auth "$work/server-authority" -screen 0 "${QUILLMOOR_SCREEN:-1920x1080x24}" -noreset -nolisten tcp \
    >"$work/xvfb.log" 2>&1 &
xvfbPid=$!

number=""
read -r -t 30 number <&"$displayFd" || true
exec {displayFd}>&-
[ -n "$number" ] || { cat "$work/xvfb.log" >&2; echo "with-xvfb: Xvfb did not say which display it took" >&2; exit 1; }
display=:$number
export XAUTHORITY=$work/authority
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add "$display" . "$cookie"

# This very server: still running, and answering with our cookie on the display it named.
kill -0 "$xvfbPid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "with-xvfb: Xvfb ended" >&2; exit 1; }
DISPLAY="$display" xdpyinfo >/dev/null 2>&1 || { echo "with-xvfb: Xvfb on $display does not answer" >&2; exit 1; }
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

if [ -n "${QUILLMOOR_SCALE:-}" ]; then
    printf 'Gdk/WindowScalingFactor %s\n' "$QUILLMOOR_SCALE" >"$work/xsettingsd.conf"
    DISPLAY="$display" xsettingsd --config "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1 &
    settingsPid=$!
    # It owns the settings selection within moments of starting; a program started before then
    # would see no scale.
    sleep 0.5
    kill -0 "$settingsPid" 2>/dev/null || { cat "$work/xsettingsd.log" >&2; echo "with-xvfb: xsettingsd did not start" >&2; exit 1; }
fi

code=0
DISPLAY="$display" "$@" || code=$?
exit $code
