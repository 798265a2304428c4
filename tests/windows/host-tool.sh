#!/usr/bin/env bash
# Runs a Linux program on behalf of a test program that runs under Wine (the unit tests start the
# local server, openssl and cmake), with the Windows paths among its arguments turned into the Linux
# paths they name: Z:\ is the Linux root, C:\ the Wine prefix's drive_c.
#   host-tool.sh <program> [arguments...]
set -euo pipefail
program=$1; shift
arguments=()
for argument in "$@"; do
    case "$argument" in
        [Zz]:\\*) argument=${argument:2}; argument=${argument//\\//} ;;
        [Cc]:\\*) argument=${argument:3}; argument="$WINEPREFIX/drive_c/${argument//\\//}" ;;
    esac
    arguments+=("$argument")
done
exec "$program" "${arguments[@]}"
