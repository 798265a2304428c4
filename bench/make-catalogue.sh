#!/usr/bin/env bash
# Writes a larger catalogue for the benchmarks, with its pictures, into a folder: three main banners,
# two footers and <plug-ins> plug-ins (default 40), pictures drawn like the demo's (PNG, JPEG and GIF
# in turn; banners 1280 x 135, footers 1280 x 90, plug-ins 256 x 256), addressed relative to the
# catalogue as the demo's are. Unlike the demo's, whose PNGs ImageMagick wrote with 16-bit samples,
# every PNG here has 8-bit samples, as pictures made for the web have. Needs ImageMagick 6 and the
# DejaVu fonts.
#   make-catalogue.sh <folder> [plug-ins]
set -euo pipefail
out=$1 count=${2:-40}
source "$(dirname "$0")/../scripts/lib.sh"
fonts=/usr/share/fonts/truetype/dejavu
strip="-strip -depth 8 -define png:exclude-chunks=date,time"
mkdir -p "$out/pictures"

formats=(png jpg gif)
colours=('#08a045' '#4895ef' '#9d4edd' '#f77f00' '#8d5524' '#ffba08' '#ef476f' '#1d2b53' '#0b6e4f' '#3a0ca3')

banner()   # <file> <width> <height> <colours> <title>
{
    "$im" -size "$2x$3" "gradient:$4" -font "$fonts/DejaVuSerif-Bold.ttf" -pointsize $(( $3 * 38 / 100 )) \
          -fill white -gravity west -annotate +60+0 "$5" $strip "$out/pictures/$1"
}

picture()  # <file> <colour> <initials>
{
    "$im" -size 256x256 "radial-gradient:$2-#101010" -fill none -stroke '#ffffff88' -strokewidth 6 \
          -draw "circle 128,128 128,28" -stroke none -font "$fonts/DejaVuSans-Bold.ttf" -pointsize 84 \
          -fill white -gravity center -annotate +0+0 "$3" $strip "$out/pictures/$1"
}

banner banner-1.png 1280 135 '#1d2b53-#7e2553' "Banner One"
banner banner-2.jpg 1280 135 '#0b6e4f-#08a045' "Banner Two"
banner banner-3.gif 1280 135 '#3a0ca3-#4cc9f0' "Banner Three"
banner footer-1.png 1280 90 '#222222-#555555' "Footer One"
banner footer-2.jpg 1280 90 '#6a040f-#d00000' "Footer Two"

for ((i = 1; i <= count; ++i)); do
    picture "plugin-$i.${formats[i % 3]}" "${colours[i % 10]}" "P$i"
done

python3 - "$out/catalogue.json" "$count" <<'PY'
import json, sys
path, count = sys.argv[1], int(sys.argv[2])
formats = ["png", "jpg", "gif"]
words = "warm tape delay with a spring of wow and a dark plate reverb that grows from eight lines".split()

def description(i):
    # Mostly a line or two; every seventh one long enough to spill over its cell.
    n = 60 if i % 7 == 0 else 6 + i % 9
    return " ".join(words[(i + k) % len(words)] for k in range(n)).capitalize() + "."

link = lambda path: "https://www.quillmoor.example/" + path
catalogue = {
    "Main Banners": [{"Image URL": "pictures/" + f, "Link URL": link("sale")}
                     for f in ("banner-1.png", "banner-2.jpg", "banner-3.gif")],
    "Footers": [{"Image URL": "pictures/" + f, "Link URL": link("news")} for f in ("footer-1.png", "footer-2.jpg")],
    "Plugins": [{"Name": "Plug-in %d" % i, "Description": description(i),
                 "Image URL": "pictures/plugin-%d.%s" % (i, formats[i % 3]),
                 "Product Page URL": link("plugins/%d" % i),
                 "WIN URL": link("download/%d-win.zip" % i), "MAC URL": link("download/%d-mac.dmg" % i)}
                for i in range(1, count + 1)],
}
with open(path, "w") as f:
    json.dump(catalogue, f, indent=1)
PY
