#!/bin/sh
# Draws the application's three icons into resources/ with ImageMagick: a white "C" on an accent
# rounded square, at the sizes the window, the header and the about window use.
set -eu
cd "$(dirname "$0")/../resources"
for size in 256 44 64; do
    name=corvalen_icon_$size.png
    [ "$size" = 256 ] && name=corvalen_icon.png
    radius=$((size / 5))
    convert -size "${size}x${size}" xc:none -fill '#2F5DA8' \
        -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $radius,$radius" \
        -fill white -font DejaVu-Sans-Bold -pointsize $((size * 5 / 8)) -gravity center -annotate +0+0 'C' \
        -strip "$name"
done
