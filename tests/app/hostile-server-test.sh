#!/usr/bin/env bash
# The installer's test build, whose catalogue address is http://127.0.0.1:<port>/quillmoor-installer-json
# (the port given in QUILLMOOR_CATALOGUE_PORT),
# on the test run's X display, against tests/server/catalogue_server.py misbehaving in one way per
# row. In every row the window must show what the row expects (the waiting view, or the catalogue's
# banner), go on painting (the spinner in the footer band turns), answer the pointer (the cursor
# changes over the logo and back), and end with exit code 0 when it is closed: also while its
# catalogue worker still waits for a server that never finishes, since nothing bounds that wait.
# tests/unit/view/HostileServerTests.cpp checks what each row hands to the view in detail.
#   hostile-server-test.sh <app> <send-close-message> <pointer-round-trip> <python> <server script> <fixtures folder>
set -euo pipefail
app=$1 closer=$2 prober=$3 python=$4 serverScript=$5 fixtures=$6
: "${DISPLAY:?the window test needs an X display (run it under scripts/with-xvfb.sh)}"
source "$(dirname "$0")/../../scripts/lib.sh"
catalogueServer=("$python" "$serverScript")

# The rows, shared with tests/unit/view/HostileServerTests.cpp: the behaviour, what the catalogue address
# answers with ("-": nothing listens) and whether the window ends up showing the catalogue (plug-ins
# handed over) or the waiting view ("-").
rowsFile=$(dirname "$serverScript")/hostile-rows.txt
rows=()
while IFS='|' read -r behaviour _ answer plugins _; do
    trim() { sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$1"; }
    behaviour=$(trim "$behaviour") answer=$(trim "$answer") plugins=$(trim "$plugins")
    [ "$plugins" = "-" ] && expected=waiting || expected=catalogue
    rows+=("$behaviour|$answer|$expected")
done < <(grep -v -e '^#' -e '^[[:space:]]*$' "$rowsFile")
[ ${#rows[@]} -ge 10 ] || { echo "FAILED: $rowsFile is missing or malformed"; exit 1; }

work=$(mktemp -d)

cleanup()
{
    [ -n "$appPid" ] && kill -9 "$appPid" 2>/dev/null || true
    stopCatalogueServer
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; [ -f "$work/requests.log" ] && { echo "requests:"; head -c 2000 "$work/requests.log"; }; exit 1; }

"$python" "$(dirname "$serverScript")/make_hostile_catalogues.py" "$work/root"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
        -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null

hasRequest() { [ -s "$work/requests.log" ]; }

# startServer <path>: the test server on a free port, answering the catalogue address with <path>,
# and HTTPS with a self-signed certificate on a port of its own; the program started next asks it.
startServer()
{
    startCatalogueServer "$work" --root "$work/root" --root "$fixtures" --resolve-relative \
        --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" --tls-port 0 --route "/quillmoor-installer-json=$1" \
        || fail "the test server did not start"
}

shoot() { captureWindow "$work/shot.png" 2>/dev/null; }
bannerIsRed() { shoot && [ "$(pixel "$work/shot.png" 640 121)" = FF0000 ]; }

# The spinner in the footer band (the catalogues' footers have no picture) turns every 200 ms.
footerSpinner() { shoot && "$im" "$work/shot.png" -crop 21x21+630+665 +repage -format '%#' info:; }

spinnerTurns()
{
    local first; first=$(footerSpinner) || return 1
    for _ in $(seq 1 50); do
        sleep 0.1
        [ "$(footerSpinner)" != "$first" ] && return 0
    done
    return 1
}

SECONDS=0
for row in "${rows[@]}"; do
    IFS='|' read -r behaviour answer expected <<< "$row"
    started=$SECONDS

    # "-": nothing listens, on port 9.
    if [ "$answer" = "-" ]; then export QUILLMOOR_CATALOGUE_PORT=9; else startServer "$answer"; fi

    "$app" 2>"$work/app.err" &
    appPid=$!
    waitFor 300 findWindow || fail "$behaviour: no window appeared"

    if [ "$answer" != "-" ]; then
        waitFor 300 hasRequest || fail "$behaviour: the catalogue was not requested"
    fi

    if [ "$expected" = catalogue ]; then
        waitFor 1200 bannerIsRed || fail "$behaviour: the catalogue's banner never showed"
        shows="the catalogue"
    else
        # The waiting view must last: looked at again and again for 3 s, well past the moment the
        # catalogue rows show their banner (under a second here) and past the end of each answer
        # (the 100 MB body included) but the stalled one's.
        watched=$SECONDS
        while [ $((SECONDS - watched)) -lt 3 ]; do
            ! bannerIsRed || fail "$behaviour: a catalogue was shown after $((SECONDS - watched)) s"
            sleep 0.1
        done
        shows="the waiting view for 3 s"
    fi

    spinnerTurns || fail "$behaviour: the window stopped painting"
    answered=$("$prober" "$windowId" 640 27 5 400 30000) || fail "$behaviour: the window did not answer the pointer ($answered)"

    code=0
    closeWindow "$closer" "$windowId" "$appPid" || code=$?
    [ "$code" -ne 124 ] || fail "$behaviour: the close message did not end the program"
    appPid=""
    [ "$code" -eq 0 ] || { cat "$work/app.err"; fail "$behaviour: exit code $code"; }

    stopCatalogueServer
    echo "$behaviour: $shows, spinner turning, $answered; closed with exit code 0 ($((SECONDS - started)) s)"
done

echo "all ${#rows[@]} rows: the window stayed responsive and closed with exit code 0 ($SECONDS s)"
