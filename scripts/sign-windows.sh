#!/usr/bin/env bash
# Signs Windows programs and installers in place with the maker's code-signing certificate
# (Authenticode, SHA-256, with osslsigncode):
#
#   scripts/sign-windows.sh [--description TEXT] [--url URL] FILE...
#
# The certificate and its private key: a PKCS#12 file (.p12 or .pfx) named by QUILLMOOR_SIGN_PKCS12,
# kept outside the repository. Its password: the first line of the file named by
# QUILLMOOR_SIGN_PASSWORD_FILE, or else QUILLMOOR_SIGN_PASSWORD (set it empty for a file without
# one). The password reaches osslsigncode through a pipe, never on a command line, and is never
# printed. QUILLMOOR_SIGN_TIMESTAMP_URL names an RFC 3161 timestamp server (the certificate
# authority's): a timestamped signature stays valid after the certificate expires. Without it the
# files are signed without a timestamp, and the script says so.
# --description and --url are what Windows shows of the signed file (its name and a page about it).
# A file that is signed already has its signature replaced.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

fail() { echo "sign-windows: $*" >&2; exit 1; }

description="" url=""
while [ $# -gt 0 ]; do
    case $1 in
        --description) description=$2; shift 2 ;;
        --url) url=$2; shift 2 ;;
        --) shift; break ;;
        -*) fail "unknown option $1" ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || fail "no file to sign"

pkcs12=${QUILLMOOR_SIGN_PKCS12:-}
[ -n "$pkcs12" ] || fail "QUILLMOOR_SIGN_PKCS12 names no certificate (a PKCS#12 file)"
[ -f "$pkcs12" ] && [ -r "$pkcs12" ] || fail "cannot read the certificate $pkcs12"
# A private key must never be committed: one that git would take is refused.
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    case "$(realpath "$pkcs12")" in
        "$top"/*)
            git -C "$top" check-ignore -q "$(realpath "$pkcs12")" \
                || fail "the certificate $pkcs12 lies in the repository, where git would take it: keep it outside" ;;
    esac
fi

if [ -n "${QUILLMOOR_SIGN_PASSWORD_FILE:-}" ]; then
    [ -r "$QUILLMOOR_SIGN_PASSWORD_FILE" ] || fail "cannot read the password file $QUILLMOOR_SIGN_PASSWORD_FILE"
    password() { head -n 1 "$QUILLMOOR_SIGN_PASSWORD_FILE"; }
elif [ -n "${QUILLMOOR_SIGN_PASSWORD+set}" ]; then
    # printf is the shell's own: the password is on no process's command line.
    password() { printf '%s\n' "$QUILLMOOR_SIGN_PASSWORD"; }
else
    fail "no password for $pkcs12: set QUILLMOOR_SIGN_PASSWORD_FILE or QUILLMOOR_SIGN_PASSWORD"
fi

options=(-pkcs12 "$pkcs12" -h sha256)
[ -z "$description" ] || options+=(-n "$description")
[ -z "$url" ] || options+=(-i "$url")
if [ -n "${QUILLMOOR_SIGN_TIMESTAMP_URL:-}" ]; then
    options+=(-ts "$QUILLMOOR_SIGN_TIMESTAMP_URL")
else
    echo "sign-windows: no timestamp server (QUILLMOOR_SIGN_TIMESTAMP_URL): signing without a timestamp," \
         "so the signatures stop being valid when the certificate expires" >&2
fi

for file in "$@"; do
    [ -f "$file" ] || fail "no file $file"
    # Signed beside the file, then put in its place: a failed signing leaves the file as it was.
    work=$(mktemp -d "$(dirname "$file")/.signing.XXXXXX")
    signed=$work/$(basename "$file")
    if ! output=$(osslsigncode sign "${options[@]}" -readpass <(password) -in "$file" -out "$signed" 2>&1); then
        rm -rf "$work"
        echo "$output" >&2
        fail "signing $file failed"
    fi
    chmod --reference="$file" "$signed"
    mv -f "$signed" "$file"
    rm -rf "$work"
    echo "signed $file"
done
