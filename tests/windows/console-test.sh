#!/usr/bin/env bash
# The checker's output in a console, under Wine, in a prefix of its own:
#   console-test.sh <quillmoor-catalogue-check.exe>
# Run on a terminal (a pseudo-terminal made by script(1)), the checker writes to Wine's console,
# which shows the text in the console's code page: a character whose bytes reached it one write at
# a time shows as replacement marks. Its findings about a catalogue with text in several scripts
# must arrive whole, as they do in a file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checker=$1
source "$here/wine.sh"

work=$(mktemp -d)
trap 'endWine; rm -rf "$work"' EXIT
useOwnWinePrefix "$work"

# Keys the checker does not know, each reported with its own text: Latin with accents, Greek,
# Japanese, Arabic. (Wine 8's console shows no character beyond the Basic Multilingual Plane, an
# emoji for one, however it is written to it: such a character is left out here.)
keys=("Plügins" "Πρόσθετα" "プラグイン" "إضافات")
{
    printf '{ "Main Banners": [], "Footers": [], "Plugins": []'
    for key in "${keys[@]}"; do printf ', "%s": 1' "$key"; done
    printf ' }\n'
} >"$work/catalogue.json"

# The same run into a file, the bytes as written, and on a terminal.
wine "$checker" "$(windowsPath "$work/catalogue.json")" >"$work/to-file.txt" 2>/dev/null || true
TERM=dumb script -qec "wine '$checker' '$(windowsPath "$work/catalogue.json")'" /dev/null >"$work/on-terminal.txt" 2>/dev/null </dev/null || true

failures=0
for key in "${keys[@]}"; do
    grep -qF "\"$key\": not a key the program reads" "$work/to-file.txt" || { echo "FAILED: the checker's output to a file lacks \"$key\""; failures=$((failures + 1)); }
    grep -qF "\"$key\": not a key the program reads" "$work/on-terminal.txt" || { echo "FAILED: the console did not show \"$key\" whole"; failures=$((failures + 1)); }
done
if grep -qF $'\xef\xbf\xbd' "$work/on-terminal.txt"; then
    echo "FAILED: the console showed replacement marks"
    failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
    echo "--- on the terminal:"; cat -v "$work/on-terminal.txt"
fi
exit "$failures"
