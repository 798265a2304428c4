#!/usr/bin/env bash
# Starts the test server on a free port and times requests for a small and a larger picture and
# for a port where nothing listens, the program's way and through the framework's web stream.
#   run-http-benchmark.sh <quillmoor_http_benchmark> <python> <server script> <fixtures folder> [count]
set -euo pipefail
benchmark=$1 python=$2 serverScript=$3 fixtures=$4 count=${5:-50}
source "$(dirname "$0")/../scripts/lib.sh"
catalogueServer=("$python" "$serverScript")

work=$(mktemp -d)
trap 'stopCatalogueServer; rm -rf "$work"' EXIT
startCatalogueServer "$work" --root "$fixtures"
port=$QUILLMOOR_CATALOGUE_PORT

"$benchmark" "http://127.0.0.1:$port/red.png" "$count"
"$benchmark" "http://127.0.0.1:$port/noise.png" "$count"
"$benchmark" "http://127.0.0.1:9/nothing-listens-here.png" "$count"
