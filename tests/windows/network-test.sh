#!/usr/bin/env bash
# The Windows program's network under Wine, in a Wine prefix of its own, on the display it is run on:
#   network-test.sh proxy|tls <checker.exe> <window program.exe> <python> <server script> <demo folder>
# runs network_test.py's scenario (the system's proxy settings; the program's own check of secure
# servers) against the programs under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scenario=$1 checker=$2 window=$3 python=$4 server=$5 demo=$6
source "$here/wine.sh"

work=$(mktemp -d)
trap 'endWine; rm -rf "$work"' EXIT
useOwnWinePrefix "$work"

"$python" "$here/network_test.py" "$scenario" "$checker" "$window" "$server" "$demo"
