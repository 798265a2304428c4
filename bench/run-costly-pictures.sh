#!/usr/bin/env bash
# Whole runs of the program on the catalogues whose pictures cost the most (bench/make-costly-pictures.py):
# for each, the time from the program's start until the storefront shows, its peak memory and the
# CPU time of the whole run, start to close. Reported, not judged.
#   [QUILLMOOR_COSTLY_ONLY=<catalogue>] bench/run-costly-pictures.sh [build folder, default build/test] [--unbounded]
# The build folder is a test build (QUILLMOOR_BUILD_TESTS=ON): its local-catalogue program and
# send-close-message are run. Needs /usr/bin/time (package time).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build/test}" && pwd)
shift || true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/make-costly-pictures.py" "$work/catalogues" "$@"

printf '%-46s %12s %10s %10s\n' catalogue "shown after" "peak" "CPU"
for folder in "$work"/catalogues/${QUILLMOOR_COSTLY_ONLY:-*}/; do
    name=$(basename "$folder")
    started=$(date +%s.%N)
    shownAt=""
    while read -r line; do
        case $line in "catalogue shown"*) shownAt=$(date +%s.%N) ;; esac
    done < <("$top/scripts/with-xvfb.sh" bash "$top/tests/app/run-with-catalogue.sh" \
                 "$build/tests/quillmoor-installer-local-catalogue" "$build/send-close-message" python3 \
                 "$top/tests/server/catalogue_server.py" "$folder" /usr/bin/time -v -o "$work/time.txt" 2>"$work/stderr.txt")
    [ -n "$shownAt" ] || { echo "$name: the storefront was not shown"; tail -n 5 "$work/stderr.txt"; continue; }
    peak=$(awk '/Maximum resident/ { printf "%.0f MB", $6 / 1024 }' "$work/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.1f s", s }' "$work/time.txt")
    printf '%-46s %10.1f s %10s %10s\n' "$name" "$(echo "$shownAt - $started" | bc)" "$peak" "$cpu"
done
