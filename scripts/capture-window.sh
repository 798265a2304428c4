#!/usr/bin/env bash
# Saves what a window shows as a PNG picture.   scripts/capture-window.sh <window id> <file.png>
# Reads the window with xwd, which leaves the X server alone: ImageMagick's import grabs the whole
# server and then waits for an event that never comes when the window goes away meanwhile, which
# froze every other program on the display for good.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
xwd -silent -id "$1" | "$im" xwd:- "png:$2"
