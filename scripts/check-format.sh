#!/usr/bin/env bash
# Checks that the program's own C++ sources (source/, tools/, tests/unit/, tests/tools/, fuzz/,
# bench/) are laid out as .clang-format says, and lists those that are not with the change each
# needs. --fix rewrites them instead.   scripts/check-format.sh [--fix]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh
format=$(command -v clang-format-14 || command -v clang-format)

mapfile -t files < <(git ls-files -- 'source/*.cpp' 'source/*.h' 'tools/*.cpp' 'tools/*.h' \
    'tests/unit/*.cpp' 'tests/unit/*.h' 'tests/tools/*.cpp' 'fuzz/*.cpp' 'bench/*.cpp' 'bench/*.h')
[ ${#files[@]} -gt 0 ] || { echo "check-format: no sources found" >&2; exit 2; }

if [ "${1:-}" = "--fix" ]; then
    "$format" -i "${files[@]}"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unformatted=0
for file in "${files[@]}"; do
    if ! "$format" "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - >"$work/diff"; then
        unformatted=$((unformatted + 1))
        cat "$work/diff"
    fi
done


if [ "$unformatted" -gt 0 ]; then
    echo "check-format: $unformatted of ${#files[@]} files differ from .clang-format's layout (scripts/check-format.sh --fix)" >&2
    exit 1
fi
echo "check-format: all ${#files[@]} files as .clang-format lays them out"
