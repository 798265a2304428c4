#!/usr/bin/env bash
# Removes what `cmake --install` put in place from a build folder: the files its
# install_manifest.txt lists, then each folder they were in that is left empty, up to the install
# prefix (the folder that holds them all: bin/ and share/ are both installed into). A folder a
# Debian package owns stays, empty or not. As root, or with sudo, for a prefix such as /usr/local.
# DESTDIR, when the install was given one, is given again.
#   scripts/uninstall.sh [build folder, default build/release]
set -euo pipefail
build=${1:-build/release}
manifest=$build/install_manifest.txt
[ -f "$manifest" ] || { echo "uninstall: no $manifest: nothing was installed from $build" >&2; exit 2; }
root=${DESTDIR:-}

mapfile -t files < <(grep . "$manifest")
[ ${#files[@]} -gt 0 ] || exit 0

# The prefix: the longest folder that holds every file.
prefix=$(dirname "${files[0]}")
for file in "${files[@]}"; do
    while [ "$prefix" != / ] && [[ $file != "$prefix"/* ]]; do prefix=$(dirname "$prefix"); done
done

# In a staging root (DESTDIR) no folder is a package's.
ownedByPackage() { [ -z "$root" ] && dpkg-query -S "$1" >/dev/null 2>&1; }

removed=0
for file in "${files[@]}"; do
    [ -e "$root$file" ] || [ -L "$root$file" ] || continue
    rm -f "$root$file"
    removed=$((removed + 1))
done

folders=0
for file in "${files[@]}"; do
    folder=$(dirname "$file")
    while [ "$folder" != "$prefix" ] && ! ownedByPackage "$folder" && rmdir "$root$folder" 2>/dev/null; do
        folders=$((folders + 1))
        folder=$(dirname "$folder")
    done
done
echo "uninstall: removed $removed files and $folders folders left empty under $root$prefix"
