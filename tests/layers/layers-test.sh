#!/usr/bin/env bash
# The layers of source/ include only downwards: by reading the sources (layers_test.py), and by the
# build itself, where a catalogue file that includes a view header does not compile and one that
# includes its own and lower layers' headers does.
#   layers-test.sh <python> <source folder> <cmake> <build folder>
set -euo pipefail
python=$1 sourceFolder=$2 cmake=$3 build=$4
here=$(cd "$(dirname "$0")" && pwd)

"$python" "$here/layers_test.py" "$sourceFolder"

"$cmake" --build "$build" --target quillmoor_layer_check_lower >/dev/null \
    || { echo "a catalogue file including its own and lower layers' headers did not compile"; exit 1; }

if output=$("$cmake" --build "$build" --target quillmoor_layer_check_up 2>&1); then
    echo "a catalogue file including a view header compiled: the layers' include folders do not keep them apart"
    exit 1
fi
grep -q "MainComponent.h: No such file" <<<"$output" \
    || { echo "the catalogue file including a view header failed for another reason:"; echo "$output" | tail -n 20; exit 1; }
echo "an include of the view from the catalogue layer does not compile, as it must not"
