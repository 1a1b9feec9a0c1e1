#!/usr/bin/env bash
# Makes assets/icon.png (256 x 256) from assets/icon.svg. The PNG is committed, so only a
# change of the picture needs this; it uses Debian's rsvg-convert (librsvg2-bin), or
# ImageMagick where that can read SVG.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
svg="$here/assets/icon.svg"
png="$here/assets/icon.png"
size=256
tmp=$(mktemp --suffix=.png)
trap 'rm -f "$tmp"' EXIT

if command -v rsvg-convert >/dev/null; then
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio --output "$tmp" "$svg"
else
  /usr/bin/convert -background none -density 192 "$svg" -resize "${size}x${size}" "$tmp"
fi
# Same bytes for the same picture: no time stamps or other text chunks in the file.
/usr/bin/convert "$tmp" -strip -define png:exclude-chunks=date,time PNG32:"$png"
echo "$png"
