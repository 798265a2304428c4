#!/usr/bin/env bash
# Prints the id of the program's window that stays, on the current display. The framework replaces
# the first window it shows with another right away, and a window of an earlier run may still be on
# screen for a moment after its process has ended: so the window is looked for by process id (the
# process's own or one of its descendants', for a program started under a runner such as
# /usr/bin/time) and taken once it is still there 0.3 s later. The one helper for this: the run
# script, the screenshot script and every window test use it.
#   find-window.sh <pid> [seconds to wait, default 30]
# Exits 1 when the process ends or no window stays in time.
set -euo pipefail
pid=$1 seconds=${2:-30}
title='^Quillmoor Installer$'

descendants() { local p; for p in $(pgrep -P "$1" || true); do echo "$p"; descendants "$p"; done; }

search()
{
    local p
    for p in "$pid" $(descendants "$pid"); do
        xdotool search --onlyvisible --pid "$p" --name "$title" 2>/dev/null || true
    done
}

deadline=$((SECONDS + seconds))
while :; do
    kill -0 "$pid" 2>/dev/null || { echo "find-window: process $pid ended without a window" >&2; exit 1; }
    id=$(search | tail -n 1)
    if [ -n "$id" ]; then
        sleep 0.3
        if search | grep -qx "$id"; then
            echo "$id"
            exit 0
        fi
    fi
    [ $SECONDS -lt $deadline ] || break
    sleep 0.05
done
echo "find-window: no window of process $pid stayed within $seconds s" >&2
exit 1
