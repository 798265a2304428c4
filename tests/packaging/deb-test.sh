#!/usr/bin/env bash
# Makes the .deb with the build's own CPack configuration, into a scratch folder, and checks it:
# its name and control fields, that its Depends names each package once and covers both what JUCE opens by name at run time and
# every library the binary links (found by dpkg-shlibdeps), that root owns its files, and, unpacked
# with dpkg-deb -x into a throwaway root, the checks of check-installed-tree.sh.
#   deb-test.sh <build dir> <expected home page>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 homeUrl=$2
: "${QUILLMOOR_VERSION:?the version of the project, set by the test}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }

deb="$scratch/quillmoor-installer_${QUILLMOOR_VERSION}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(cd "$scratch" && echo *.deb)"
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
while read -r name expected; do
    [ "$(field "$name")" = "$expected" ] || fail "$name is '$(field "$name")', expected '$expected'"
done <<TABLE
Package quillmoor-installer
Version $QUILLMOOR_VERSION
Architecture $(dpkg --print-architecture)
Section sound
Homepage $homeUrl
TABLE
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# Each package named once (dpkg-shlibdeps adds what the binary links to the list given).
repeated=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | sort | uniq -d)
[ -z "$repeated" ] || fail "Depends names $(echo $repeated) more than once: $(field Depends)"

# Package names only: version constraints and alternatives dropped.
depends=$(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/:.*//; s/[[:space:]]//g' | grep . | sort -u)
# Opened by name at run time (X11 window system, link opener, https certificates), the GIF decoder,
# then two that only dpkg-shlibdeps adds: the C library and curl.
for package in libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2 xdg-utils ca-certificates \
               libgif7 libc6 libcurl4; do
    grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done

owners=$(dpkg-deb --contents "$deb" | awk '$2 != "root/root"')
[ -z "$owners" ] || fail "entries not owned by root: $owners"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
bash "$here/check-installed-tree.sh" "$root" "$homeUrl"

# Every library the binary links comes from a package it depends on. The owner is looked up by the
# library's real path (symbolic links resolved), matched exactly: dpkg -S also answers for every
# path that merely contains the one asked for. With merged /usr, dpkg may know the file under /lib
# or under /usr/lib, so both spellings are asked.
ownerOf()
{
    local path=$1 spelling
    for spelling in "$path" "/usr${path#/usr}" "${path#/usr}"; do
        dpkg -S "$spelling" 2>/dev/null | awk -v p="$spelling" '
            { i = index ($0, ": "); if (substr ($0, i + 2) == p) { print substr ($0, 1, i - 1); found = 1; exit } }
            END { exit !found }' && return 0
    done
    return 1
}

binary="$root/usr/bin/quillmoor-installer"
for soname in $(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }'); do
    # ldd writes "soname => path (address)", or "path (address)" for the dynamic loader.
    path=$(ldd "$binary" | awk -v so="$soname" '$1 == so { print $3 } $1 ~ ("/" so "$") { print $1 }' | head -n 1)
    [ -n "$path" ] || fail "ldd does not resolve $soname"
    path=$(realpath "$path")
    owners=$(ownerOf "$path") || fail "no package owns $path ($soname)"
    # "pkg" or "pkg:arch", or "a, b" when several packages own the file.
    found=""
    for package in $(tr ',' ' ' <<<"$owners"); do
        package=${package%%:*}
        grep -qx "$package" <<<"$depends" && found=$package
    done
    [ -n "$found" ] || fail "$soname ($path) comes from $owners, which Depends lacks"
done

echo "$(basename "$deb"): OK"
