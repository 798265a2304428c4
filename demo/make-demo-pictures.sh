#!/usr/bin/env bash
# Draws the demo catalogue's pictures: three main banners and two footers in the proportions of
# their bands (1280 x 135 and 1280 x 90 at the window's opening size) and a square picture for each
# of the seven plug-ins, in PNG, JPEG and GIF. Needs ImageMagick 6 and the DejaVu fonts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/pictures"
source "$here/../scripts/lib.sh"
fonts=/usr/share/fonts/truetype/dejavu
serif="$fonts/DejaVuSerif-Bold.ttf" sans="$fonts/DejaVuSans.ttf" sansBold="$fonts/DejaVuSans-Bold.ttf"
strip="-strip -define png:exclude-chunks=date,time"
mkdir -p "$out"

# banner <file> <width> <height> <gradient> <title> <subtitle>
banner()
{
    local file=$1 w=$2 h=$3 gradient=$4 title=$5 subtitle=$6
    local titleSize=$(( h * 38 / 100 )) subtitleSize=$(( h * 17 / 100 ))
    "$im" -size "${w}x${h}" "gradient:$gradient" \
          -font "$serif" -pointsize "$titleSize" -fill white -gravity west -annotate "+60-$(( h / 7 ))" "$title" \
          -font "$sans" -pointsize "$subtitleSize" -fill '#ffffffcc' -gravity west -annotate "+62+$(( h / 4 ))" "$subtitle" \
          $strip "$out/$file"
}

banner banner-winter-sale.png 1280 135 '#1d2b53-#7e2553' "Winter Sale" "Every plug-in 40 %% off until the end of January"
banner banner-fernwave.jpg    1280 135 '#0b6e4f-#08a045' "Fernwave 2"  "The modulated delay grows a second tape head"
banner banner-bundle.gif      1280 135 '#3a0ca3-#4cc9f0' "The Moor Bundle" "Seven plug-ins, one licence"
banner footer-newsletter.png  1280 90  '#222222-#555555' "Newsletter" "Presets and news once a month, never more"
banner footer-support.jpg     1280 90  '#6a040f-#d00000' "Support" "Questions? Write to us, a human answers"

# picture <file> <colour one> <colour two> <initials>
picture()
{
    local file=$1 one=$2 two=$3 initials=$4
    "$im" -size 256x256 "radial-gradient:$one-$two" \
          -fill none -stroke '#ffffff88' -strokewidth 6 -draw "circle 128,128 128,28" \
          -stroke none -font "$sansBold" -pointsize 84 -fill white -gravity center -annotate +0+0 "$initials" \
          $strip "$out/$file"
}

picture fernwave.png     '#08a045' '#0b3d2e' FW
picture tidecomb.jpg     '#4895ef' '#14213d' TC
picture bramble-verb.gif '#9d4edd' '#240046' BV
picture heathclip.png    '#f77f00' '#6a040f' HC
picture peat-drive.jpg   '#8d5524' '#2b1607' PD
picture lanternq.png     '#ffba08' '#7f4f24' LQ
picture cloudberry.gif   '#ef476f' '#3d0814' CB
