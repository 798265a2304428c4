#!/usr/bin/env bash
# Checks a root folder into which the program was installed under /usr (by `cmake --install` with
# DESTDIR, or by unpacking the .deb) as a desktop would use it:
#   - the root holds exactly the files of installed-files.txt, nothing of the tests, JUCE or libraries;
#   - the binary's shared libraries are all found;
#   - desktop-file-validate and appstreamcli accept the menu entry and the metainfo without remarks;
#   - the menu entry's program and icon, and the metainfo's home page, are the installed ones;
#   - every PNG icon has the size of the folder it is in;
#   - each manual page renders without a warning, the checker's with the catalogue address its
#     --help prints.
#   check-installed-tree.sh <root> <expected home page>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$1 homeUrl=$2
: "${QUILLMOOR_VERSION:?the version of the project, set by the test}"
prefix="$root/usr"
id=example.quillmoor.Installer
fail() { echo "FAIL: $*"; exit 1; }

diff <(sed 's|^|usr/|' "$here/installed-files.txt" | sort) \
     <(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) \
    || fail "the installed files differ from installed-files.txt (< missing, > unexpected)"

[ -x "$prefix/bin/quillmoor-installer" ] || fail "the binary is not executable"
missing=$(ldd "$prefix/bin/quillmoor-installer" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries not found: $missing"

desktop="$prefix/share/applications/$id.desktop"
remarks=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $remarks"
[ -z "$remarks" ] || fail "desktop-file-validate has remarks: $remarks"

# Strict: warnings and notes fail too. The one note demoted is the validator's doubt about the
# reverse-DNS id, whose top-level domain "example" it does not know. validate-tree also checks that
# the metainfo's launchable names an installed desktop entry.
appstreamcli validate-tree --no-net --strict --override=cid-maybe-not-rdns=pedantic "$root" \
    || fail "appstreamcli validate-tree"

entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = quillmoor-installer ] || fail "Exec is '$(entry Exec)'"
[ "$(entry Icon)" = "$id" ] || fail "Icon is '$(entry Icon)'"
# The window's WM_CLASS is the application name: it ties the open window to this menu entry.
[ "$(entry StartupWMClass)" = "Quillmoor Installer" ] || fail "StartupWMClass is '$(entry StartupWMClass)'"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ "$(xmllint --xpath 'string(/component/url[@type="homepage"])' "$metainfo")" = "$homeUrl" ] \
    || fail "the metainfo's home page is not $homeUrl"
[ "$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")" = "$QUILLMOOR_VERSION" ] \
    || fail "the metainfo's newest release is not $QUILLMOOR_VERSION, the project's version"

for png in "$prefix"/share/icons/hicolor/*x*/apps/"$id.png"; do
    size=$(basename "$(dirname "$(dirname "$png")")")          # 48x48
    file "$png" | grep -q "PNG image data, ${size/x/ x }, 8-bit/color RGBA" \
        || fail "$png is not a ${size} RGBA PNG: $(file -b "$png")"
done
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the SVG icon is not well-formed"

for page in "$prefix"/share/man/man1/*.1.gz; do
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot render $page: $warnings"
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
done
address=$("$prefix/bin/quillmoor-catalogue-check" --help | grep -o 'https\?://[^ ]*' | tail -n 1)
MANWIDTH=200 man -l "$prefix/share/man/man1/quillmoor-catalogue-check.1.gz" 2>/dev/null | grep -qF "$address" \
    || fail "the checker's manual page does not name the catalogue address its --help prints ($address)"

echo "installed tree in $root: OK"
