#!/usr/bin/env bash
# Installing over an installed version, silently, in a Wine prefix of its own:
#   installer-upgrade-test.sh <installer.msi> <product name> <version> <wixl> <python>
# The build's installer and others made here from the build's own descriptor (windows/ beside the
# installer) as the build makes them: a rebuild of the same version (wixl gives each build a new
# product code), an older version and a newer one. In turn:
#  - the installer, then its rebuild, then the installer again: each replaces the one before, and
#    the installed apps list the product once, with where it is (InstallLocation) and its size;
#  - the older version is refused while the installer's version is installed;
#  - the newer version replaces it, and then the installer's own version is refused;
#  - the newer version uninstalled: no entry and no file left.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
msi=$1 product=$2 version=$3 wixl=$4 python=$5
source "$here/wine.sh"
source "$here/installed-apps.sh"

work=$(mktemp -d)
trap 'endWine; rm -rf "$work"' EXIT
useOwnWinePrefix "$work"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# installerOf VERSION NAME: an installer of VERSION made as the build makes its own: wixl on the
# build's descriptor (in the folder whose paths it holds), then the tables wixl cannot write.
installerOf()
{
    local descriptor
    descriptor=$(dirname "$msi")/windows/quillmoor-installer.wxs
    sed "s/ Version=\"$version\"/ Version=\"$1\"/" "$descriptor" >"$work/$2.wxs"
    (cd "$(dirname "$descriptor")" && "$wixl" -a x64 -o "$work/$2.msi" "$work/$2.wxs") >&2
    "$python" "$top/packaging/windows/add-installer-tables.py" "$work/$2.msi" >&2
    echo "$work/$2.msi"
}

productCode() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" { print $2 }'; }

IFS=. read -r major _ <<<"$version"
older=0.0.1 newer=$((major + 1)).0.0
[ "$(printf '%s\n' "$older" "$version" | sort -V | head -n 1)" = "$older" ] && [ "$older" != "$version" ] \
    || { echo "cannot make a version older than $version"; exit 1; }
rebuilt=$(installerOf "$version" rebuilt)
olderMsi=$(installerOf "$older" older)
newerMsi=$(installerOf "$newer" newer)
[ "$(productCode "$msi")" != "$(productCode "$rebuilt")" ] || fail "a rebuild kept the product code: it would not be a rebuild"

wine cmd /c exit 0 2>/dev/null || true
wineserver --wait

user=$(whoami)
installDir="$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/$product"

# install INSTALLER: msiexec's exit code for a silent installation.
install()
{
    local code=0
    runWine "$work/msiexec.err" msiexec /i "$(windowsPath "$1")" /qn || code=$?
    wineserver --wait
    return "$code"
}

# listedOnceAs WHAT INSTALLER VERSION: the installed apps list the product once, as installed by
# INSTALLER at VERSION, with its folder and its size; the program's files are in place.
listedOnceAs()
{
    local entries count code listedVersion location size estimated _
    entries=$(installedEntries "$product")
    count=$(grep -c . <<<"$entries" || true)
    echo "  $1: $count entry: $entries"
    [ "$count" -eq 1 ] || { fail "$1: the installed apps list $product $count times"; return; }
    IFS='|' read -r code listedVersion location size estimated _ <<<"$entries"
    [ "$code" = "$(productCode "$2")" ] || fail "$1: the entry is $code, not the product just installed ($(productCode "$2"))"
    [ "$listedVersion" = "$3" ] || fail "$1: the entry says version $listedVersion, not $3"
    [ "$location" = "C:\\users\\$user\\AppData\\Local\\Programs\\$product\\" ] || fail "$1: InstallLocation is \"$location\""
    [ -f "$installDir/quillmoor-installer.exe" ] || fail "$1: the program is not in $installDir"
    [ "$size" = "$(installedSizeKiB "$installDir")" ] \
        || fail "$1: the size listed ($size KiB) is not that of the installed files ($(installedSizeKiB "$installDir") KiB)"
    # Wine's Windows Installer writes 0 here whatever a package says (real Windows computes it).
    echo "  (EstimatedSize as Wine writes it: $estimated)"
}

echo "== $version, rebuilt $version, $version again: each replaces the one before"
install "$msi" || fail "installing $version ended with $?"
listedOnceAs "installed" "$msi" "$version"
install "$rebuilt" || fail "installing the rebuilt $version ended with $?"
listedOnceAs "rebuilt over it" "$rebuilt" "$version"
install "$msi" || fail "installing $version over its rebuild ended with $?"
listedOnceAs "the first build over the rebuild" "$msi" "$version"

echo "== $older over $version: refused"
if install "$olderMsi"; then fail "$older was installed over $version"; fi
listedOnceAs "after the refused downgrade" "$msi" "$version"

echo "== $newer over $version: replaces it; then $version over $newer: refused"
install "$newerMsi" || fail "upgrading to $newer ended with $?"
listedOnceAs "upgraded" "$newerMsi" "$newer"
if install "$msi"; then fail "$version was installed over $newer"; fi
listedOnceAs "after the refused downgrade" "$newerMsi" "$newer"

echo "== $newer uninstalled"
runWine "$work/uninstall.err" msiexec /x "$(windowsPath "$newerMsi")" /qn || fail "msiexec /x ended with $?"
wineserver --wait
[ -z "$(installedEntries "$product")" ] || fail "the installed apps still list $product"
[ ! -e "$installDir" ] || fail "left behind: $installDir"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "one entry through rebuilds and upgrades, downgrades refused: $product $version"
