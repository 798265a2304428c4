#!/usr/bin/env bash
# Draws the program's desktop icon: the wordmark's first letter, a white "Q" in the wordmark's own
# serif, centred on a black rounded square. The letter is the font's outline itself, so the SVG
# needs no font where it is shown; the PNGs are rendered from that SVG at the usual icon-theme sizes.
# Writes resources/icons/quillmoor-icon.svg and quillmoor-icon-<size>.png (8-bit RGBA).
# Needs Debian's python3-fonttools, librsvg2-bin and fonts-dejavu-core.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
font=${WORDMARK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf}
# Debian's interpreter, where python3-fonttools lives, whatever python3 comes first on PATH.
python=${PYTHON:-/usr/bin/python3}
out="$here/icons"
mkdir -p "$out"

"$python" - "$font" > "$out/quillmoor-icon.svg" <<'EOF'
import sys
from fontTools.ttLib import TTFont
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen

canvas, inset, radius = 256, 8, 48   # the square leaves a margin, as theme icons do
letterHeight = 0.64 * (canvas - 2 * inset)

font = TTFont(sys.argv[1])
glyphs = font.getGlyphSet()
q = glyphs[font.getBestCmap()[ord("Q")]]

bounds = BoundsPen(glyphs)
q.draw(bounds)
xMin, yMin, xMax, yMax = bounds.bounds

# Font units point up, SVG units down: flip, scale to the letter height, centre the outline's box.
scale = letterHeight / (yMax - yMin)
dx = canvas / 2 - scale * (xMin + xMax) / 2
dy = canvas / 2 + scale * (yMin + yMax) / 2

path = SVGPathPen(glyphs, ntos=lambda v: f"{v:.2f}".rstrip("0").rstrip("."))
q.draw(TransformPen(path, (scale, 0, 0, -scale, dx, dy)))

side = canvas - 2 * inset
print(f'<svg xmlns="http://www.w3.org/2000/svg" width="{canvas}" height="{canvas}" viewBox="0 0 {canvas} {canvas}">')
print(f'  <rect x="{inset}" y="{inset}" width="{side}" height="{side}" rx="{radius}" fill="#000000"/>')
print(f'  <path fill="#ffffff" d="{path.getCommands()}"/>')
print('</svg>')
EOF

for size in 16 24 32 48 64 128 256 512; do
    rsvg-convert --width "$size" --height "$size" --format png \
                 --output "$out/quillmoor-icon-$size.png" "$out/quillmoor-icon.svg"
done
