#!/usr/bin/env bash
# Configures and builds one build folder.   scripts/build.sh <folder> [cmake options...]
# Prints a line per step and ninja's [done/total] line per compile: a first build compiles JUCE,
# which takes minutes. The configure's own output goes to <folder>/configure.log, shown when it fails.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
folder=$1; shift
buildTargets "$folder" all -- "$@"
