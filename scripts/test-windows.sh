#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and runs its tests under Wine, on this Linux
# machine: the unit tests, the window tests (each on an Xvfb display of its own, with openbox) and
# the installer's test. Installs what it needs with apt (scripts/setup.sh --windows).
#   scripts/test-windows.sh [BUILD_DIR] [ctest options...]      (BUILD_DIR defaults to build/windows)
#   scripts/test-windows.sh --build-only [BUILD_DIR]
# --build-only builds, and makes the template Wine prefix, but runs no test (CI starts it early, in
# the background: the tests' own run then finds both made).
# QUILLMOOR_WINDOWS_CACHE names a folder kept from run to run (CI keeps one per machine): the
# Windows libraries built from Debian's sources and the template Wine prefix are made there once.
# Without it they are made in BUILD_DIR, once per build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"
buildOnly=false
[ "${1:-}" != --build-only ] || { buildOnly=true; shift; }
folder=${1:-$top/build/windows}
[ $# -eq 0 ] || shift

bash "$top/scripts/setup.sh" --windows

cacheArguments=()
if [ -n "${QUILLMOOR_WINDOWS_CACHE:-}" ]; then
    mkdir -p "$QUILLMOOR_WINDOWS_CACHE"
    export QUILLMOOR_WINDOWS_DEPS_CACHE=$QUILLMOOR_WINDOWS_CACHE/deps
    cacheArguments=(-DQUILLMOOR_WINE_TEMPLATE="$QUILLMOOR_WINDOWS_CACHE/wine-prefix")
fi

windowsTests() { (cd "$folder" && ctest --output-on-failure -L windows "$@"); }
# The template prefix the build's tests copy theirs from, as they would make it at their first start.
makeTemplatePrefix()
{
    local template
    template=$(sed -n 's/^QUILLMOOR_WINE_TEMPLATE:[A-Z]*=//p' "$folder/CMakeCache.txt")
    (export QUILLMOOR_WINE_TEMPLATE=$template && source "$top/tests/windows/wine.sh" && makeWineTemplate)
}

step "Windows: build" bash "$top/scripts/build-windows.sh" "$folder" "${cacheArguments[@]}"
if $buildOnly; then
    [ "$stepStatus" -ne 0 ] || step "Windows: the template Wine prefix" makeTemplatePrefix
elif [ "$stepStatus" -eq 0 ]; then
    rm -f "$folder/wine-start-races.log"
    step "Windows: tests under Wine" windowsTests "$@"
    echo "Wine's start-up race was met and retried $(cat "$folder/wine-start-races.log" 2>/dev/null | wc -l) time(s)"
fi
stepTable
exit "$stepStatus"
