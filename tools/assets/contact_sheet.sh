#!/bin/sh
# Lays every PNG under assets/res on one sheet over the panel grey, at 1x and 2x, for review.
# usage: contact_sheet.sh [output.png]   (needs ImageMagick)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-contact_sheet.png}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
i=0
find "$root/assets/res" -name '*.png' | sort | while read -r png; do
    i=$((i + 1))
    tile=$tmp/$(printf %03d $i).png
    convert "$png" \( "$png" -scale 200% \) -background '#313031' -gravity center +append "$tile"
    printf '%s\n' "${png#"$root"/assets/}" >"${tile%.png}.txt"
done
set --
for tile in "$tmp"/*.png; do
    set -- "$@" -label "$(cat "${tile%.png}.txt")" "$tile"
done
montage -background '#313031' -fill '#E0E0E0' -pointsize 10 "$@" \
    -geometry '300x180>+4+4' -tile 6x "$out"
echo "$out"
