#!/usr/bin/env bash
# The Windows installer under Wine, as a customer uses it, in a Wine prefix of its own on the display
# it is run on:   installer-test.sh <installer.msi> <product name> <version>
#  - installed silently, for the user alone: the program and its checker where per-user programs
#    go, a Start-menu entry, and an entry in the installed programs (Wine's list of them, which
#    "Apps & features" shows on Windows);
#  - the installed program runs from there (its window opens and closes with exit code 0) and the
#    installed checker answers;
#  - uninstalled silently: the entry is gone and no file the installation made is left.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
msi=$1 product=$2 version=$3
source "$here/wine.sh"

work=$(mktemp -d)
trap 'endWine; rm -rf "$work"' EXIT
useOwnWinePrefix "$work"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Every file and folder of the prefix but Wine's own temporary ones, and the user's registry.
snapshot()
{
    (cd "$WINEPREFIX" && find drive_c \( -path '*/Temp' -o -path '*/Temp/*' \) -prune -o -print | sort)
}

# The prefix as Wine left it after its first start in this copy.
wine cmd /c exit 0 2>/dev/null || true
wineserver --wait
snapshot >"$work/before"

user=$(whoami)
appData="$WINEPREFIX/drive_c/users/$user/AppData"
installDir="$appData/Local/Programs/$product"
shortcut="$appData/Roaming/Microsoft/Windows/Start Menu/Programs/$product.lnk"

echo "== installing $(basename "$msi") ($(stat -c %s "$msi") bytes)"
runWine "$work/install.err" msiexec /i "$(windowsPath "$msi")" /qn || fail "msiexec /i ended with $?"
wineserver --wait

for file in quillmoor-installer.exe quillmoor-catalogue-check.exe LICENSE.txt; do
    [ -f "$installDir/$file" ] || fail "not installed: $installDir/$file"
done
[ -f "$shortcut" ] || fail "no Start-menu entry at $shortcut"

listed=$(wine uninstaller --list 2>/dev/null | tr -d '\r')
echo "installed programs: $listed"
grep -q "|||$product\$" <<<"$listed" || fail "the installed programs do not list $product"

echo "== the installed checker and program"
checkerSays=$(wine "$installDir/quillmoor-catalogue-check.exe" --help 2>"$work/checker.err" | tr -d '\r' | head -n 3) \
    || fail "the installed checker's --help ended with an error"
grep -q "quillmoor-catalogue-check - check a Quillmoor Installer catalogue" <<<"$checkerSays" \
    || fail "the installed checker's --help said: $checkerSays"

# The shipped program, run from its folder: its catalogue is out of reach here, so the window
# waits for it; closing it ends the program with exit code 0.
runInstalled()
{
    : >"$work/program.err"
    (cd "$installDir" && exec wine ./quillmoor-installer.exe 2>>"$work/program.err") &
    local pid=$! window code=0
    if ! window=$(bash "$here/../../scripts/find-window.sh" "$pid" 60); then
        wait "$pid" || code=$?
        return 100
    fi
    python3 "$here/send-close-message.py" "$window"
    for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid" || code=$?
    return "$code"
}

code=0
runInstalled || code=$?
if [ "$code" -eq 100 ] && wasStartupRace "$work/program.err"; then
    noteStartupRace "installed program"
    code=0
    runInstalled || code=$?
fi
[ "$code" -eq 0 ] || { cat "$work/program.err"; fail "the installed program ended with $code (100: no window)"; }
wineserver --wait

echo "== uninstalling"
runWine "$work/uninstall.err" msiexec /x "$(windowsPath "$msi")" /qn || fail "msiexec /x ended with $?"
wineserver --wait

[ ! -e "$installDir" ] || fail "left behind: $installDir ($(ls -A "$installDir" | tr '\n' ' '))"
[ ! -e "$shortcut" ] || fail "left behind: the Start-menu entry"
wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -q "|||$product\$" && fail "the installed programs still list $product"

snapshot >"$work/after"
# Windows Installer makes its own cache folders at its first use, as on any Windows: the folders
# themselves are not left by the package (anything in them would be, and is listed).
left=$(comm -13 "$work/before" "$work/after" \
       | grep -vx -e "drive_c/windows/Installer" -e "drive_c/users/$user/AppData/Roaming/Microsoft/Installer" || true)
if [ -n "$left" ]; then
    fail "files and folders left behind after uninstalling:"
    echo "$left"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "installed, ran and uninstalled cleanly: $product $version"
