#!/usr/bin/env bash
# Installs what building, running and testing the program needs on Debian 12 (as root, or with sudo).
# Does nothing when everything is there already.   scripts/setup.sh [--benchmarks]
# --benchmarks adds what scripts/bench.sh needs.
set -euo pipefail

packages=(
    # Build
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source juce-tools
    libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev libgif-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    # Run: fonts, the certificate store, the link opener
    fonts-dejavu-core ca-certificates xdg-utils
    # Test and headless run: a virtual display, window tools, pictures, the local servers
    googletest libgtest-dev xvfb x11-utils x11-apps xdotool imagemagick python3 openssl
    # Window tests under a window manager, as on a desktop
    openbox
    # Packaging checks
    dpkg-dev desktop-file-utils appstream libxml2-utils file
    # Format check (scripts/check-format.sh)
    clang-format
)

if [ "${1:-}" = "--benchmarks" ]; then
    packages+=(libbenchmark-dev libxdamage-dev valgrind curl)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
