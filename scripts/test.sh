#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests (Release) and runs every test on a
# private Xvfb display. Prints ctest's progress and summary; the exit code is ctest's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

echo "== Installing what is missing (scripts/setup.sh)"
bash scripts/setup.sh
bash scripts/build.sh build/test -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_TESTS=ON

echo "== Running the tests (ctest $*)"
cd build/test
"$top/scripts/with-xvfb.sh" ctest --output-on-failure --timeout 600 "$@"
