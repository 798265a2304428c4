#!/usr/bin/env bash
# Runs a Linux program on behalf of a test program that runs under Wine (the unit tests start the
# local server and openssl), with the Windows paths among its arguments turned into the Linux paths
# they name: Z:\ is the Linux root, C:\ the Wine prefix's drive_c.
#   host-tool.sh <program> [arguments...]
# Wine gives the Windows program no handle to a Linux process it starts, so the program can neither
# stop it nor wait for it: a server (given --port-file) is stopped here once the folder of its port
# file is gone, which the tests' TestServer::stop deletes before it waits for the port to close.
set -euo pipefail
program=$1; shift
arguments=()
watched=""
previous=""
for argument in "$@"; do
    case "$argument" in
        [Zz]:\\*) argument=${argument:2}; argument=${argument//\\//} ;;
        [Cc]:\\*) argument=${argument:3}; argument="$WINEPREFIX/drive_c/${argument//\\//}" ;;
    esac
    [ "$previous" != "--port-file" ] || watched=$(dirname "$argument")
    previous=$argument
    arguments+=("$argument")
done

[ -n "$watched" ] || exec "$program" "${arguments[@]}"

"$program" "${arguments[@]}" &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
    if [ ! -d "$watched" ]; then
        kill "$pid" 2>/dev/null || true
        break
    fi
    sleep 0.2
done
wait "$pid" 2>/dev/null || true
