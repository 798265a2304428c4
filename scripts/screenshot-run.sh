#!/usr/bin/env bash
# Starts the program on the current display, waits for its window, saves a screenshot and closes
# the window the way its close button would. Exits with the program's exit code.
#   screenshot-run.sh <app> <send-close-message> <screenshot.png> [seconds to wait after mapping]
set -euo pipefail
app=$1 closer=$2 screenshot=$3 settle=${4:-1}

"$app" &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT

# The framework replaces the first window it shows with another right away: take one that stays.
id=""
for _ in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --pid "$pid" --name '^Quillmoor Installer$' 2>/dev/null | tail -n 1 || true)
    if [ -n "$id" ]; then
        sleep 0.3
        xdotool search --onlyvisible --pid "$pid" --name '^Quillmoor Installer$' 2>/dev/null | grep -qx "$id" && break
        id=""
    fi
    sleep 0.05
done
[ -n "$id" ] || { echo "the window did not appear" >&2; exit 1; }

sleep "$settle"
import -window "$id" "$screenshot"
"$closer" "$id"

trap - EXIT
wait $pid
