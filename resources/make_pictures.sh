#!/bin/sh
# Makes every picture of the program into resources/pictures/ (committed, so
# a build needs neither Python nor ImageMagick). Needs python3, ImageMagick
# and fonts-wqy-microhei.
set -e
here=$(cd "$(dirname "$0")" && pwd)
python3 "$here/make_pictures.py"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
# The busy banner: "data are being prepared..." in red on white, 141 x 35.
convert -size 141x35 xc:white -font "$font" -fill '#d01010' -pointsize 19 \
    -gravity center -annotate +0+0 '数据准备中...' \
    -type TrueColor BMP3:"$here/pictures/BusyBanner.bmp"
