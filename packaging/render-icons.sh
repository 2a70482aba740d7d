#!/bin/sh
# Renders the PNG sizes of the program's icon from its SVG source (needs ImageMagick or
# librsvg2-bin). The PNGs are kept in the tree, so building and installing need neither.
set -e
cd "$(dirname "$0")/icons"
for s in 16 32 48 64 128 256; do
    if command -v rsvg-convert >/dev/null; then
        rsvg-convert -w $s -h $s qxr90.svg -o qxr90-$s.png
    else
        convert -background none -density 384 qxr90.svg -resize ${s}x${s} qxr90-$s.png
    fi
done
