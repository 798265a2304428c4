#!/usr/bin/env bash
# The build against a JUCE source tree (QUILLMOOR_JUCE_DIR), at configure time only:
#   - folders that are not a usable JUCE 8 tree are refused, with a message that says why;
#   - a stand-in JUCE 8 tree, made of the system's JUCE 7.0.5 package plus install rules like the
#     real tree's, is accepted, and none of its install rules reach `cmake --install`.
#   juce-source-tree-test.sh <source dir>
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# The real tree makes juceaide a global imported target and installs its modules and juceaide
# without naming a component.
standIn='cmake_minimum_required (VERSION 3.22)
project (JUCE VERSION 8.0.12 LANGUAGES C CXX)
find_package (JUCE 7.0.5 CONFIG REQUIRED)
set_target_properties (juce::juceaide PROPERTIES IMPORTED_GLOBAL TRUE)
get_target_property (juceaide juce::juceaide IMPORTED_LOCATION)
install (DIRECTORY "${JUCE_MODULES_DIR}/juce_core" DESTINATION include/JUCE-8.0.12/modules)
install (PROGRAMS "${juceaide}" DESTINATION bin/JUCE-8.0.12)'

configure() {
    cmake -S "$source" -B "$scratch/build-$1" -DQUILLMOOR_BUILD_TESTS=OFF -DQUILLMOOR_JUCE_DIR="$scratch/$1" 2>&1
}

# tree name | top CMakeLists.txt of the fake tree ("-" for none) | expected message
while IFS='|' read -r name lists expected; do
    mkdir -p "$scratch/$name"
    [ "$lists" = - ] || printf '%s\n' "$lists" > "$scratch/$name/CMakeLists.txt"

    if output=$(configure "$name"); then
        echo "FAIL $name: configured without complaint"; failures=$((failures + 1))
    # CMake wraps the message: compare with every run of white space as one space.
    elif ! tr -s '[:space:]' ' ' <<<"$output" | grep -qF "$expected"; then
        echo "FAIL $name: no '$expected' in:"; echo "$output"; failures=$((failures + 1))
    else
        echo "ok   $name: refused with '$expected'"
    fi
done <<'TABLE'
no-cmakelists|-|holds no CMakeLists.txt
juce-7|project(JUCE VERSION 7.0.5 LANGUAGES C CXX)|is not a JUCE 8 source tree (its project version: 7.0.5)
juce-9|project (JUCE VERSION 9.0.0 LANGUAGES C CXX)|is not a JUCE 8 source tree (its project version: 9.0.0)
not-juce|project(SomethingElse VERSION 8.0.1 LANGUAGES C CXX)|is not a JUCE 8 source tree (its project version: none found)
juce-8-modules-only|project(JUCE VERSION 8.0.12 LANGUAGES C CXX)|made no juceaide target
TABLE

mkdir -p "$scratch/juce-8"
printf '%s\n' "$standIn" > "$scratch/juce-8/CMakeLists.txt"

if ! output=$(configure juce-8); then
    echo "FAIL juce-8: refused:"; echo "$output"; failures=$((failures + 1))
elif ! grep -qF "builds against JUCE 8.0.12" <<<"$output"; then
    echo "FAIL juce-8: the configure does not say it builds against 8.0.12"; failures=$((failures + 1))
else
    # The program's own rules are all in the component "quillmoor" (and need a build): anything
    # else `cmake --install` would do is in the unnamed component.
    cmake --install "$scratch/build-juce-8" --component Unspecified --prefix "$scratch/stage" >/dev/null
    if [ -n "$(find "$scratch/stage" -type f 2>/dev/null)" ]; then
        echo "FAIL juce-8: cmake --install installs JUCE's files:"; find "$scratch/stage" -type f | head
        failures=$((failures + 1))
    else
        echo "ok   juce-8: accepted, and cmake --install installs none of its files"
    fi
fi

[ "$failures" -eq 0 ]
