#!/usr/bin/env bash
# Configures and builds one build folder.   scripts/build.sh <folder> [cmake options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=$1; shift

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$top" -B "$folder" -G Ninja "${launcher[@]}" "$@" >/dev/null
cmake --build "$folder" --parallel "$(nproc)"
