#!/usr/bin/env bash
# Without a display the program says why on its standard error and exits with code 1, before any
# window exists: with DISPLAY unset, and with DISPLAY naming a display where no X server answers.
#   no-display-test.sh <app>
set -uo pipefail
app=$1
failures=0

check()
{
    local name=$1; shift
    local err code
    err=$(mktemp)
    timeout 60 env "$@" "$app" >/dev/null 2>"$err"
    code=$?

    if [ "$code" -eq 1 ] && grep -q '^quillmoor-installer: cannot open the display: ' "$err"; then
        echo "ok   $name: exit 1, $(head -n 1 "$err")"
    else
        echo "FAIL $name: exit code $code, standard error:"; cat "$err"
        failures=$((failures + 1))
    fi
    rm -f "$err"
}

check "no DISPLAY" -u DISPLAY
# A display number nobody serves: the X server's socket for it does not exist.
check "a DISPLAY nobody serves" DISPLAY=:7391

exit $((failures > 0))
