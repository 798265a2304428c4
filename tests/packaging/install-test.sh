#!/usr/bin/env bash
# `cmake --install` of the whole build (every component) under /usr into a staging root, the checks
# of check-installed-tree.sh on what landed there, and then scripts/uninstall.sh: no file and no
# empty folder may be left under the prefix.
#   install-test.sh <build dir> <expected home page>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 homeUrl=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
bash "$here/check-installed-tree.sh" "$stage" "$homeUrl"

DESTDIR="$stage" bash "$here/../../scripts/uninstall.sh" "$build"
left=$(cd "$stage/usr" && find . -mindepth 1)
[ -z "$left" ] || { echo "FAIL: scripts/uninstall.sh left under the prefix:"; echo "$left"; exit 1; }
echo "uninstalled: nothing left under the prefix"
