#!/usr/bin/env bash
# Builds and runs every benchmark on a private Xvfb display and prints one table of the program
# against its floors; writes the table, the machine, the date and the commands to bench/RESULTS.md.
#   scripts/bench.sh [--check] [--runs N]  (runs per catalogue, default 11; takes about six minutes)
#   scripts/bench.sh --build-only          (configures and builds the benchmarks, runs nothing: CI)
#   scripts/bench.sh --network [--check] [--runs N] [--rtts 0,20,50,100]
#       time to content over HTTP and HTTPS through a proxy that adds a round-trip time (runs per
#       row, default 5); writes its own section of bench/RESULTS.md
# --before BUILD: an earlier version's benchmark build folder (its bench/ programs, same ports), run in
# every round beside this build's, its time to content shown beside this one's.
# With a Windows build (scripts/test-windows.sh) in build/windows, or QUILLMOOR_BENCH_WINDOWS_BUILD, the
# Windows program's idle CPU under Wine is measured too, against the empty window built for Windows.
# --check: exit code 1 when a row of the table printed misses its goal ("**no**" in it), 0 when every
# row meets its goal; the table and bench/RESULTS.md are written either way.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh --benchmarks
# The benchmarks are built in the Release tree of scripts/test.sh, beside the program and its tests:
# the framework is compiled once for both.
bash scripts/build.sh build/test -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_TESTS=ON -DQUILLMOOR_BUILD_BENCHMARKS=ON
[ "${1:-}" != "--build-only" ] || exit 0

runner=bench/run-benchmarks.py check=false options=()
for option in "$@"; do
    case $option in
        --network) runner=bench/run-network-benchmark.py ;;
        --check)   check=true ;;
        *)         options+=("$option") ;;
    esac
done

# The Windows program's idle row under Wine, when a Windows build with its tests is there
# (scripts/test-windows.sh; QUILLMOOR_BENCH_WINDOWS_BUILD names another folder than build/windows).
windowsBuild=${QUILLMOOR_BENCH_WINDOWS_BUILD:-build/windows}
if [ "$runner" = bench/run-benchmarks.py ] && [ -f "$windowsBuild/tests/windows/quillmoor-empty-window.exe" ]; then
    options+=(--windows-build "$windowsBuild")
fi

output=$(mktemp)
trap 'rm -f "$output"' EXIT
bash scripts/with-xvfb.sh python3 "$runner" --build build/test --source . --results bench/RESULTS.md "${options[@]}" | tee "$output"

if $check; then
    missed=$(grep -c '^|.*\*\*no\*\*' "$output" || true)
    [ "$missed" -eq 0 ] || { echo "bench: $missed rows miss their goal" >&2; exit 1; }
    echo "bench: every row meets its goal"
fi
