#!/usr/bin/env bash
# The installer's test build, whose catalogue address is http://127.0.0.1:<port>/quillmoor-installer-json,
# on the test run's X display, against tests/server/catalogue_server.py misbehaving in one way per
# row. In every row the window must show what the row expects (the waiting view, or the catalogue's
# banner), go on painting (the spinner in the footer band turns), answer the pointer (the cursor
# changes over the logo and back), and end with exit code 0 when it is closed: also while its
# catalogue worker still waits for a server that never finishes, since nothing bounds that wait.
# tests/unit/HostileServerTests.cpp checks what each row hands to the view in detail.
#   hostile-server-test.sh <app> <send-close-message> <pointer-round-trip> <python> <server script> <fixtures folder> <port>
set -euo pipefail
app=$1 closer=$2 prober=$3 python=$4 serverScript=$5 fixtures=$6 port=$7
: "${DISPLAY:?the window test needs an X display (run it under scripts/with-xvfb.sh)}"
im=${IMAGEMAGICK_CONVERT:-convert-im6.q16}
grab=${IMAGEMAGICK_IMPORT:-import-im6.q16}

# behaviour | what the catalogue address answers with ("-": nothing listens) | what the window shows
rows=(
    "connection refused|-|waiting"
    "host that resolves nowhere|/redirect-host/nowhere.invalid/catalogue.json|waiting"
    "TLS with a self-signed certificate|/redirect-tls/catalogue.json|waiting"
    "redirect loop|/loop/catalogue.json|waiting"
    "404 with an HTML page|/status/404/missing.json|waiting"
    "500 with an HTML page|/status/500/missing.json|waiting"
    "empty body|/empty/catalogue.json|waiting"
    "100 MB of JSON white space|/pad/100/|waiting"
    "body that stalls after the headers|/stall/catalogue.json|waiting"
    "connection reset halfway through a picture|/reset-picture.json|catalogue"
    "pictures whose headers lie about their size|/lying-pictures.json|catalogue"
    "10,000 plug-ins|/many-plugins.json|catalogue"
    "NUL characters as \\u0000 escapes|/nul-escapes.json|catalogue"
    "NUL characters as raw bytes|/nul-bytes.json|waiting"
    "invalid UTF-8|/invalid-utf8.json|catalogue"
    "right-to-left text|/right-to-left.json|catalogue"
    "1 MB descriptions|/long-descriptions.json|catalogue"
)

work=$(mktemp -d)
serverPid="" appPid="" windowId=""

cleanup()
{
    [ -n "$appPid" ] && kill -9 "$appPid" 2>/dev/null || true
    [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; [ -f "$work/requests.log" ] && { echo "requests:"; head -c 2000 "$work/requests.log"; }; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$python" "$(dirname "$serverScript")/make_hostile_catalogues.py" "$work/root"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
        -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null

hasRequest() { [ -s "$work/requests.log" ]; }

# startServer <path>: the test server on the fixed port, answering the catalogue address with <path>,
# and HTTPS with a self-signed certificate on a port of its own.
startServer()
{
    rm -f "$work/port" "$work/requests.log"
    "$python" "$serverScript" --root "$work/root" --root "$fixtures" --port "$port" --port-file "$work/port" \
        --log "$work/requests.log" --resolve-relative --tls-cert "$work/cert.pem" --tls-key "$work/key.pem" --tls-port 0 \
        --route "/quillmoor-installer-json=$1" 2>"$work/server.err" &
    serverPid=$!
    waitFor 200 test -s "$work/port" || { cat "$work/server.err"; fail "the test server did not start on port $port"; }
}

shoot() { "$grab" -window "$windowId" "$work/shot.png" 2>/dev/null; }
pixel() { "$im" "$work/shot.png" -format "%[hex:p{$1,$2}]" info:; }
bannerIsRed() { shoot && [ "$(pixel 640 121)" = FF0000 ]; }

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

    [ "$answer" = "-" ] || startServer "$answer"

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
        sleep 0.5
        ! bannerIsRed || fail "$behaviour: a catalogue was shown"
        shows="the waiting view"
    fi

    spinnerTurns || fail "$behaviour: the window stopped painting"
    answered=$("$prober" "$windowId" 640 27 5 400 30000) || fail "$behaviour: the window did not answer the pointer ($answered)"

    "$closer" "$windowId"
    waitFor 300 bash -c "! kill -0 $appPid 2>/dev/null" || fail "$behaviour: the close message did not end the program"
    code=0
    wait "$appPid" || code=$?
    appPid=""
    [ "$code" -eq 0 ] || { cat "$work/app.err"; fail "$behaviour: exit code $code"; }

    stopServer
    echo "$behaviour: $shows, spinner turning, $answered; closed with exit code 0 ($((SECONDS - started)) s)"
done

echo "all ${#rows[@]} rows: the window stayed responsive and closed with exit code 0 ($SECONDS s)"
