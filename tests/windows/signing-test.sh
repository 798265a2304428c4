#!/usr/bin/env bash
# The build's signing step (scripts/sign-windows.sh, which scripts/build-windows.sh runs when given
# the maker's certificate) on copies of the built programs and installer, with a throwaway
# certificate authority, code-signing certificate and timestamp server made here:
#   signing-test.sh <openssl> <quillmoor-installer.exe> <quillmoor-catalogue-check.exe> <installer.msi>
#  - signed with the password from a file and a timestamp, and with the password from the
#    environment and no timestamp (which the script says): `osslsigncode verify` accepts every
#    file against the throwaway authority, with the timestamp where one was asked for; the
#    password is never printed;
#  - signing a signed file again leaves one signature;
#  - a file changed after signing, and a signature from an authority the verifier does not trust,
#    are refused;
#  - a wrong password fails and leaves the file as it was;
#  - the signed checker still runs (under Wine) and the signed installer still opens.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
openssl=$1 program=$2 checker=$3 msi=$4
source "$here/wine.sh"

work=$(mktemp -d)
serverPid=""
cleanUp()
{
    [ -z "$serverPid" ] || { kill "$serverPid" 2>/dev/null || true; wait "$serverPid" 2>/dev/null || true; }
    endWine
    rm -rf "$work"
}
trap cleanUp EXIT

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

echo "== a throwaway certificate authority, code-signing certificate and timestamp server"
pki=$work/pki
mkdir -p "$pki"
password='a pass phrase with $pace, "quotes" and a \ backslash'
# certificate NAME SUBJECT EXTENSIONS: a key and a certificate signed by the test's authority.
certificate()
{
    "$openssl" req -newkey rsa:2048 -nodes -keyout "$pki/$1.key" -out "$pki/$1.csr" -subj "$2" 2>/dev/null
    printf '%b' "$3" >"$pki/$1.ext"
    "$openssl" x509 -req -in "$pki/$1.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" -CAcreateserial \
        -days 2 -extfile "$pki/$1.ext" -out "$pki/$1.pem" 2>/dev/null
}
for authority in ca other-ca; do
    "$openssl" req -x509 -newkey rsa:2048 -nodes -keyout "$pki/$authority.key" -out "$pki/$authority.pem" -days 2 \
        -subj "/CN=Throwaway $authority" -addext "basicConstraints=critical,CA:true" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
done
certificate signer "/CN=Quillmoor Test Maker/O=Quillmoor Test Maker" \
    'basicConstraints=critical,CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n'
certificate tsa "/CN=Throwaway Timestamps" \
    'basicConstraints=critical,CA:false\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n'
"$openssl" pkcs12 -export -inkey "$pki/signer.key" -in "$pki/signer.pem" -certfile "$pki/ca.pem" \
    -out "$pki/signer.p12" -passout fd:3 3< <(printf '%s\n' "$password")
printf '%s\n' "$password" >"$pki/password"
printf 'wrong\n' >"$pki/wrong-password"
echo 01 >"$pki/tsaserial"
printf '%s\n' '[ tsa ]' 'default_tsa = tsa_config' '[ tsa_config ]' 'serial = tsaserial' \
    'signer_digest = sha256' 'default_policy = 1.2.3.4.1' 'digests = sha256, sha384, sha512' 'accuracy = secs:1' \
    'ess_cert_id_alg = sha256' >"$pki/tsa.cnf"

python3 "$here/timestamp-server.py" "$openssl" "$pki" >"$work/server.port" 2>"$work/server.err" &
serverPid=$!
for _ in $(seq 1 100); do [ -s "$work/server.port" ] && break; sleep 0.1; done
port=$(cat "$work/server.port")
[ -n "$port" ] || { cat "$work/server.err"; echo "the timestamp server did not start"; exit 1; }

# copies SET: fresh copies of the built files in WORK/SET.
copies()
{
    mkdir -p "$work/$1"
    cp "$program" "$checker" "$msi" "$work/$1/"
    signedFiles=("$work/$1/$(basename "$program")" "$work/$1/$(basename "$checker")" "$work/$1/$(basename "$msi")")
}

# verify FILE [CA]: osslsigncode's verdict on FILE against the authority CA (the test's unless told).
verify()
{
    osslsigncode verify -CAfile "${2:-$pki/ca.pem}" -TSA-CAfile "$pki/ca.pem" -in "$1" >"$work/verify.out" 2>&1
}

sign()
{
    env -u QUILLMOOR_SIGN_PASSWORD -u QUILLMOOR_SIGN_PASSWORD_FILE -u QUILLMOOR_SIGN_TIMESTAMP_URL \
        QUILLMOOR_SIGN_PKCS12="$pki/signer.p12" "$@"
}

# signedAsTold WHAT TIMESTAMPED FILE...: every file verified, signed once by the test's maker, and
# timestamped or not as asked.
signedAsTold()
{
    local what=$1 timestamped=$2 file; shift 2
    for file in "$@"; do
        if ! verify "$file"; then
            fail "$what: $(basename "$file") does not verify"; cat "$work/verify.out"; continue
        fi
        grep -q "Subject: /CN=Quillmoor Test Maker" "$work/verify.out" || fail "$what: $(basename "$file"): not the maker's signature"
        grep -q "Number of verified signatures: 1$" "$work/verify.out" || fail "$what: $(basename "$file"): not exactly one signature"
        if grep -qE "Timestamp time:|signature is timestamped" "$work/verify.out"; then
            [ "$timestamped" = yes ] || fail "$what: $(basename "$file") is timestamped"
        else
            [ "$timestamped" = no ] || fail "$what: $(basename "$file") has no timestamp"
        fi
    done
}

echo "== signed with the password from a file and a timestamp ($(osslsigncode --version | head -n 1 | sed 's/,.*//'))"
copies timestamped
sign QUILLMOOR_SIGN_PASSWORD_FILE="$pki/password" QUILLMOOR_SIGN_TIMESTAMP_URL="http://127.0.0.1:$port/" \
    bash "$top/scripts/sign-windows.sh" --description "Quillmoor Installer" --url "https://www.quillmoor.example" \
    "${signedFiles[@]}" >"$work/sign.out" 2>&1 || { cat "$work/sign.out"; fail "signing with a timestamp failed"; }
signedAsTold "timestamped" yes "${signedFiles[@]}"
grep -q "without a timestamp" "$work/sign.out" && fail "said it signs without a timestamp while it had a server"
timestampedFiles=("${signedFiles[@]}")

echo "== signed with the password from the environment, no timestamp"
copies plain
sign QUILLMOOR_SIGN_PASSWORD="$password" bash "$top/scripts/sign-windows.sh" "${signedFiles[@]}" >"$work/sign.out" 2>&1 \
    || { cat "$work/sign.out"; fail "signing without a timestamp failed"; }
signedAsTold "not timestamped" no "${signedFiles[@]}"
grep -q "without a timestamp" "$work/sign.out" || fail "did not say that it signs without a timestamp"

echo "== signed again: one signature"
sign QUILLMOOR_SIGN_PASSWORD_FILE="$pki/password" bash "$top/scripts/sign-windows.sh" "${signedFiles[0]}" \
    >"$work/sign-again.out" 2>&1 || { cat "$work/sign-again.out"; fail "signing a signed file failed"; }
signedAsTold "signed again" no "${signedFiles[0]}"

echo "== the password is never printed"
cat "$work"/sign*.out "$work/server.err" | grep -qF "$password" && fail "the password was printed"

echo "== refused: a file changed after signing, an authority the verifier does not trust"
# tamper FILE TEXT: a copy of FILE with the first letter of TEXT (which FILE holds) changed.
tamper()
{
    local copy=$work/tampered-$(basename "$1") offset
    cp "$1" "$copy"
    offset=$(grep -boaF "$2" "$copy" | head -n 1 | cut -d: -f1)
    [ -n "$offset" ] || { fail "$(basename "$1") does not hold \"$2\""; return; }
    printf 'X' | dd of="$copy" bs=1 seek="$offset" conv=notrunc status=none
    if verify "$copy"; then
        fail "$(basename "$1") changed after signing still verifies"
    else
        grep -q "MISMATCH" "$work/verify.out" || { cat "$work/verify.out"; fail "$(basename "$1") changed: refused, but not for its digest"; }
    fi
}
tamper "${timestampedFiles[1]}" "check a Quillmoor Installer catalogue"
tamper "${timestampedFiles[2]}" "Quillmoor"
for file in "${timestampedFiles[@]}"; do
    verify "$file" "$pki/other-ca.pem" && fail "$(basename "$file") verifies against an authority that did not sign it"
done

echo "== a wrong password fails and leaves the file as it was"
copies wrong
if sign QUILLMOOR_SIGN_PASSWORD_FILE="$pki/wrong-password" bash "$top/scripts/sign-windows.sh" "${signedFiles[2]}" \
        >"$work/wrong.out" 2>&1; then
    fail "signing with a wrong password succeeded"
fi
cmp -s "$msi" "${signedFiles[2]}" || fail "a failed signing changed the installer"
[ -z "$(find "$work/wrong" -name '.signing.*')" ] || fail "a failed signing left its work folder"

echo "== the signed files still work"
msiinfo tables "${timestampedFiles[2]}" >/dev/null || fail "the signed installer does not open"
useOwnWinePrefix "$work"
checkerSays=$(wine "${timestampedFiles[1]}" --help 2>"$work/checker.err" | tr -d '\r' | head -n 3) || true
grep -q "quillmoor-catalogue-check - check a Quillmoor Installer catalogue" <<<"$checkerSays" \
    || { cat "$work/checker.err"; fail "the signed checker's --help said: $checkerSays"; }

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "signed, verified, and refused when changed: $(basename "$program"), $(basename "$checker"), $(basename "$msi")"
