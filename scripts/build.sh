#!/usr/bin/env bash
# Configures and builds one build folder.   scripts/build.sh <folder> [cmake options...]
# Prints a line per step and ninja's [done/total] line per compile: a first build compiles JUCE,
# which takes minutes. The configure's own output goes to <folder>/configure.log, shown when it fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=$1; shift

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "== Configuring $folder"
mkdir -p "$folder"
cmake -S "$top" -B "$folder" -G Ninja "${launcher[@]}" "$@" >"$folder/configure.log" 2>&1 \
    || { cat "$folder/configure.log" >&2; exit 1; }
echo "== Building $folder"
cmake --build "$folder" --parallel "$(nproc)"
