#!/usr/bin/env bash
# Starts the program on the current display, waits for its window and then for a readiness
# command (up to 60 s), saves a screenshot and closes the window the way its close button would.
# Exits with the program's exit code.
#   screenshot-run.sh <app> <send-close-message> <screenshot.png> [readiness shell command]
set -euo pipefail
app=$1 closer=$2 screenshot=$3 ready=${4:-sleep 1}

"$app" &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT

id=$(bash "$(dirname "$0")/find-window.sh" "$pid" 30) || { echo "the window did not appear" >&2; exit 1; }

for _ in $(seq 1 600); do
    bash -c "$ready" && break
    sleep 0.1
done

bash "$(dirname "$0")/capture-window.sh" "$id" "$screenshot"
"$closer" "$id"

trap - EXIT
wait $pid
