#!/usr/bin/env bash
# `cmake --install` of the whole build (every component) under /usr into a staging root, then the
# checks of check-installed-tree.sh on what landed there.
#   install-test.sh <build dir> <expected home page>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 homeUrl=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
bash "$here/check-installed-tree.sh" "$stage" "$homeUrl"
