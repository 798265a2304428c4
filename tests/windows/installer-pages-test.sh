#!/usr/bin/env bash
# The installer opened as a customer opens it (a double-click: msiexec /i with its full interface),
# in a Wine prefix of its own on the display it is run on, with a window manager:
#   installer-pages-test.sh <installer.msi> <product name> <version>
# Every page is known by its window's title; window-titles.py records each window shown, however
# briefly (the progress page of a small installation is up for a fraction of a second).
#  - opened and cancelled on its first page: the cancelled page, nothing installed;
#  - opened and installed: the first page, the progress page, the page saying it is done; the
#    program is installed and listed once;
#  - opened again while installed: the page offering to remove it; cancelled, nothing changes;
#    removed, the progress page and the done page, and no file or entry is left;
#  - removed from the installed apps (their command, msiexec /x with the full interface): the
#    progress page and the done page, and no file or entry is left.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
msi=$1 product=$2 version=$3
source "$here/wine.sh"
source "$here/installed-apps.sh"

work=$(mktemp -d)
watcherPid=""
cleanUp()
{
    [ -z "$watcherPid" ] || { kill "$watcherPid" 2>/dev/null || true; wait "$watcherPid" 2>/dev/null || true; }
    endWine
    rm -rf "$work"
}
trap cleanUp EXIT
useOwnWinePrefix "$work"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

wine cmd /c exit 0 2>/dev/null || true
wineserver --wait

installDir="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Local/Programs/$product"
setup="$product Setup"
python3 "$here/window-titles.py" >"$work/titles" &
watcherPid=$!
for _ in $(seq 1 50); do grep -q '^watching$' "$work/titles" 2>/dev/null && break; sleep 0.1; done

# openInstaller ARGS...: msiexec with its full interface, in the background (its pid in
# $msiexecPid).
openInstaller()
{
    wc -l <"$work/titles" >"$work/titles.mark"
    wine msiexec "$@" 2>"$work/msiexec.err" &
    msiexecPid=$!
}

# page TITLE: waits for the window of that title (30 s at most) and gives it the keyboard.
page()
{
    local window=""
    for _ in $(seq 1 300); do
        window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$msiexecPid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || { fail "no page \"$1\""; return 1; }
    timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null || true
}

# press KEY: a key on the page that has the keyboard.
press() { sleep 0.3; xdotool key "$1"; }

# finished CODE WHAT: msiexec ended with CODE (its low byte, as a Linux exit code) after WHAT.
finished()
{
    local code=0
    for _ in $(seq 1 300); do kill -0 "$msiexecPid" 2>/dev/null || break; sleep 0.1; done
    wait "$msiexecPid" || code=$?
    wineserver --wait
    [ "$code" -eq "$1" ] || { cat "$work/msiexec.err"; fail "$2: msiexec ended with $code, not $1"; }
}

# shown TITLE...: the pages shown since the installer was last opened, in that order (others may
# come between).
shown()
{
    local seen expected
    seen=$(tail -n "+$(($(cat "$work/titles.mark") + 1))" "$work/titles")
    expected=$(printf '%s\n' "$@")
    python3 - "$seen" "$expected" <<'EOF' \
        || fail "pages shown: $(tr '\n' '|' <<<"$seen"), expected in turn: $(tr '\n' '|' <<<"$expected")"
import sys
seen, expected = sys.argv[1].splitlines(), sys.argv[2].splitlines()
position = 0
for title in expected:
    while position < len(seen) and seen[position] != title:
        position += 1
    if position == len(seen):
        sys.exit(1)
    position += 1
EOF
}

installed() { [ -f "$installDir/quillmoor-installer.exe" ] && [ -n "$(installedEntries "$product")" ]; }
gone() { [ ! -e "$installDir" ] && [ -z "$(installedEntries "$product")" ]; }

# Windows Installer's exit codes: 0 done, 1602 cancelled by the user (66 in a Linux exit code).
cancelled=66

echo "== opened and cancelled on its first page"
openInstaller /i "$(windowsPath "$msi")"
page "$setup" && press Escape
page "$setup: cancelled" && press Return
finished "$cancelled" "cancelling"
shown "$setup" "$setup: cancelled"
gone || fail "cancelled, but $product is installed"

echo "== opened and installed"
openInstaller /i "$(windowsPath "$msi")"
page "$setup" && press Return
page "$setup: done" && press Return
finished 0 "installing"
shown "$setup" "$setup: in progress" "$setup: done"
installed || fail "$product is not installed"
[ "$(installedEntries "$product" | grep -c .)" -eq 1 ] || fail "the installed apps list $product more than once"

echo "== opened again: cancelled, then removed"
openInstaller /i "$(windowsPath "$msi")"
page "$setup" && press Escape
page "$setup: cancelled" && press Return
finished "$cancelled" "cancelling the removal"
installed || fail "cancelling the removal removed $product"
openInstaller /i "$(windowsPath "$msi")"
page "$setup" && press alt+r
page "$setup: done" && press Return
finished 0 "removing"
shown "$setup" "$setup: in progress" "$setup: done"
gone || fail "removed from its own installer, but something is left: $(ls -A "$installDir" 2>/dev/null | tr '\n' ' ')"

echo "== removed from the installed apps"
runWine "$work/install.err" msiexec /i "$(windowsPath "$msi")" /qn || fail "installing silently ended with $?"
wineserver --wait
uninstallCommand=$(installedEntries "$product" | head -n 1 | cut -d'|' -f6)
[[ "$uninstallCommand" =~ ^MsiExec.exe\ (/X\{[0-9A-F-]+\})$ ]] || fail "the installed apps remove it with \"$uninstallCommand\""
openInstaller "${BASH_REMATCH[1]:-/X}"
page "$setup: done" && press Return
finished 0 "removing from the installed apps"
shown "$setup: in progress" "$setup: done"
gone || fail "removed from the installed apps, but something is left"

echo "pages seen:"
grep -v '^watching$' "$work/titles" | sed 's/^/  /'
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "a customer sees each page, and the installer does what they say: $product $version"
