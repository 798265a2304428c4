#!/usr/bin/env bash
# The unit tests of the Windows build under Wine, in a Wine prefix of their own, on the display
# they are run on:   unit-test.sh <quillmoor_unit_tests.exe> [googletest options...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1; shift
source "$here/wine.sh"

work=$(mktemp -d)
trap 'endWine; rm -rf "$work"' EXIT
useOwnWinePrefix "$work"

runWine "$work/errors" "$exe" "$@"
