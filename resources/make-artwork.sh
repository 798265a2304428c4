#!/usr/bin/env bash
# Draws the two pictures compiled into the program: the white serif wordmark shown on the black
# header and the black download symbol shown in every grid cell. Both are 8-bit RGBA on a fully
# transparent background. Needs ImageMagick 6 and the DejaVu fonts (Debian: imagemagick, fonts-dejavu-core).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/lib.sh"
font=${WORDMARK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf}
# Every row filtered with "up" and compressed at level 3: the view decodes both pictures before the
# window shows, and these same pixels decode in about two thirds of the instructions that the
# encoder's own choice of filters and level needs (the files grow by a few kilobytes).
strip="-define png:exclude-chunks=date,time -strip -define png:compression-filter=2 -define png:compression-level=3"

# Wordmark: 1200 x 306, serif capitals in white, centred.
"$im" -size 1200x306 xc:none -font "$font" -pointsize 140 -kerning 8 \
      -fill white -gravity center -annotate +0+6 "QUILLMOOR" \
      $strip -define png:color-type=6 -define png:bit-depth=8 PNG32:"$here/quillmoor-wordmark.png"

# Download symbol: 500 x 500, a downward arrow whose tip ends inside an open tray,
# thick black strokes with rounded ends and joins.
"$im" -size 500x500 xc:none -fill none -stroke black -strokewidth 44 \
      -draw "stroke-linecap round stroke-linejoin round line 250,60 250,330" \
      -draw "stroke-linecap round stroke-linejoin round polyline 150,235 250,335 350,235" \
      -draw "stroke-linecap round stroke-linejoin round polyline 70,300 70,430 430,430 430,300" \
      $strip -define png:color-type=6 -define png:bit-depth=8 PNG32:"$here/download-icon.png"
