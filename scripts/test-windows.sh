#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and runs its tests under Wine, on this Linux
# machine: the unit tests, the window tests (each on an Xvfb display of its own, with openbox) and
# the installer's test. Installs what it needs with apt.
#   scripts/test-windows.sh [BUILD_DIR] [ctest options...]      (BUILD_DIR defaults to build/windows)
# QUILLMOOR_WINDOWS_CACHE names a folder kept from run to run (CI keeps one per machine): the
# Windows libraries built from Debian's sources and the template Wine prefix are made there once.
# Without it they are made in BUILD_DIR, once per build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$top/build/windows}
[ $# -eq 0 ] || shift

packages=(wine wine64 xvfb xauth x11-utils xdotool openbox imagemagick python3 openssl)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing with apt: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cacheArguments=()
if [ -n "${QUILLMOOR_WINDOWS_CACHE:-}" ]; then
    mkdir -p "$QUILLMOOR_WINDOWS_CACHE"
    export QUILLMOOR_WINDOWS_DEPS_CACHE=$QUILLMOOR_WINDOWS_CACHE/deps
    cacheArguments=(-DQUILLMOOR_WINE_TEMPLATE="$QUILLMOOR_WINDOWS_CACHE/wine-prefix")
fi

started=$SECONDS
bash "$top/scripts/build-windows.sh" "$folder" "${cacheArguments[@]}"
echo "Windows build: $((SECONDS - started)) s"

started=$SECONDS
rm -f "$folder/wine-start-races.log"
code=0
(cd "$folder" && ctest --output-on-failure -L windows "$@") || code=$?
races=$(cat "$folder/wine-start-races.log" 2>/dev/null | wc -l)
echo "Windows tests under Wine: $((SECONDS - started)) s; Wine's start-up race met and retried $races time(s)"
exit "$code"
