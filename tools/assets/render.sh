#!/bin/sh
# Renders the artwork under assets/src into the PNG files under assets/res.
# The PNG files are committed, so only someone who changes the artwork runs this.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
src=$root/assets/src
dst=$root/assets

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "rsvg-convert not found (apt-get install librsvg2-bin)" >&2
    exit 1
fi

# Every SVG under src/res becomes the PNG of the same name under res, at the SVG's own size.
find "$src/res" -name '*.svg' | sort | while read -r svg; do
    rel=${svg#"$src"/}
    png=$dst/${rel%.svg}.png
    mkdir -p "$(dirname "$png")"
    rsvg-convert "$svg" -o "$png"
done

# Fader caps: one template per size, one colour set (base, highlight, shadow) per strip colour.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
knob() { # knob <template> <output png> <base> <light> <dark>
    sed -e "s/@BASE@/$3/g" -e "s/@LIGHT@/$4/g" -e "s/@DARK@/$5/g" \
        "$src/templates/knob_$1.svg.in" >"$tmp/knob.svg"
    mkdir -p "$(dirname "$2")"
    rsvg-convert "$tmp/knob.svg" -o "$2"
}
while read -r name base light dark; do
    for size in normal small; do
        knob $size "$dst/res/assets/slider/$size/img_slider_$name.png" "$base" "$light" "$dark"
    done
done <<'COLOURS'
black  #3A3A3A #6E6E6E #141414
blue   #4A72C8 #92AEF2 #223C78
gold   #E8A536 #FFDA8C #94630E
green  #43A047 #92D895 #1D5A20
grey   #8A8A8A #D2D2D2 #474747
orange #F07A48 #FFB596 #9E3F18
red    #D81E2A #FF7E86 #780A10
COLOURS
# The neutral cap of a fader that no page has coloured.
knob normal "$dst/res/common/img_slider_normal.png" "#C4C4C4" "#F6F6F6" "#767676"
knob small "$dst/res/common/img_slider_small.png" "#C4C4C4" "#F6F6F6" "#767676"
echo "rendered $(find "$dst/res" -name '*.png' | wc -l) images"
