#!/usr/bin/env bash
# Installs what is missing, builds the program and its tests (Release) and runs every test on a
# private Xvfb display. Prints ctest's summary; the exit code is ctest's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh
bash scripts/build.sh build/test -DCMAKE_BUILD_TYPE=Release -DQUILLMOOR_BUILD_TESTS=ON

cd build/test
"$top/scripts/with-xvfb.sh" ctest --output-on-failure --timeout 600 "$@"
