#!/usr/bin/env bash
# Installs what building, running and testing the program needs on Debian 12 (as root, or with sudo).
# Does nothing when everything is there already.
#   scripts/setup.sh [--benchmarks] [--fuzz] [--hardening] [--windows] [--desktop-extras] [--list]
# --benchmarks adds what scripts/bench.sh needs, --fuzz what scripts/fuzz.sh needs, --hardening
# what scripts/test-hardening.sh needs and --windows what scripts/build-windows.sh and
# scripts/test-windows.sh need; --desktop-extras adds fonts and programs a user's desktop often
# has and the tests must not depend on (CI runs the tests once more with them); --list prints the
# packages instead of installing them.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

packages=(
    # Build
    cmake ninja-build g++ pkg-config ccache
    juce-modules-source juce-tools
    libcurl4-openssl-dev libidn2-dev libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev libgif-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxrender-dev
    # Build, the cell's text: shaping, direction, line breaks, Thai words (and libthai's dictionary)
    libharfbuzz-dev libfribidi-dev libunibreak-dev libthai-dev libthai-data
    # Run: fonts, the certificate store, the link opener
    fonts-dejavu-core ca-certificates xdg-utils
    # Test and headless run: a virtual display and its cookie, window tools, pictures, the local servers
    googletest libgtest-dev xvfb xauth x11-utils x11-apps xdotool imagemagick python3 openssl
    # Reading the text of the script table back from the window, and its reference renderings
    tesseract-ocr tesseract-ocr-fra tesseract-ocr-vie tesseract-ocr-ell tesseract-ocr-rus tesseract-ocr-jpn
    tesseract-ocr-chi-sim tesseract-ocr-kor tesseract-ocr-ara tesseract-ocr-heb tesseract-ocr-tha
    tesseract-ocr-hin pango1.0-tools
    # Window tests under a window manager, as on a desktop, and a HiDPI desktop's settings
    openbox xsettingsd
    # Packaging checks and the manual pages
    dpkg-dev desktop-file-utils appstream libxml2-utils file man-db
    # Format check (scripts/check-format.sh, which asks git for the sources)
    clang-format git
)

list=false
for option in "$@"; do
    case $option in
        --benchmarks) packages+=(libbenchmark-dev libxdamage-dev valgrind curl) ;;
        --fuzz)       packages+=(clang libclang-rt-14-dev) ;;
        --hardening)  packages+=(clang libclang-rt-14-dev valgrind time) ;;
        # The cross compiler and MinGW's zlib; Debian's sources unpacked (FriBidi's with make), and
        # libjpeg-turbo's SIMD code; the icon, the installer (wixl, and msitools for the tables wixl
        # cannot write) and the signing of the programs and the installer; Wine for the tests
        --windows)    packages+=(mingw-w64 gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
                                 xz-utils bzip2 make nasm icoutils wixl msitools osslsigncode wine wine64) ;;
        # More fonts (the system's default sans-serif changes) and programs whose names are common words
        --desktop-extras) packages+=(fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji xterm mailcap) ;;
        --list)       list=true ;;
        *) echo "setup: unknown option $option" >&2; exit 2 ;;
    esac
done

if $list; then
    printf '%s\n' "${packages[@]}" | sort -u
else
    ensurePackages "${packages[@]}"
fi
