#!/usr/bin/env bash
# Builds and runs every benchmark on a private Xvfb display and prints one table of the program
# against its floors; writes the table, the machine, the date and the commands to bench/RESULTS.md.
#   scripts/bench.sh [--runs N]        (runs per catalogue, default 11; takes about six minutes)
#   scripts/bench.sh --build-only      (configures and builds the benchmarks, runs nothing: CI)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh --benchmarks
bash scripts/build.sh build/bench -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_TESTS=ON -DQUILLMOOR_BUILD_BENCHMARKS=ON
[ "${1:-}" != "--build-only" ] || exit 0

bash scripts/with-xvfb.sh python3 bench/run-benchmarks.py --build build/bench --source . \
    --results bench/RESULTS.md "$@"
