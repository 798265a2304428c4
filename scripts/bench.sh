#!/usr/bin/env bash
# Builds and runs every benchmark on a private Xvfb display and prints one table of the program
# against its floors; writes the table, the machine, the date and the commands to bench/RESULTS.md.
#   scripts/bench.sh [--runs N]        (runs per catalogue, default 11; takes about six minutes)
#   scripts/bench.sh --build-only      (configures and builds the benchmarks, runs nothing: CI)
#   scripts/bench.sh --network [--runs N] [--rtts 0,20,50,100]
#       time to content over HTTP and HTTPS through a proxy that adds a round-trip time (runs per
#       row, default 5); writes its own section of bench/RESULTS.md
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh --benchmarks
bash scripts/build.sh build/bench -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_TESTS=ON -DQUILLMOOR_BUILD_BENCHMARKS=ON
[ "${1:-}" != "--build-only" ] || exit 0

runner=bench/run-benchmarks.py
if [ "${1:-}" = "--network" ]; then
    runner=bench/run-network-benchmark.py
    shift
fi

bash scripts/with-xvfb.sh python3 "$runner" --build build/bench --source . --results bench/RESULTS.md "$@"
