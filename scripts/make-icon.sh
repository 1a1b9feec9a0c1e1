#!/usr/bin/env bash
# Makes assets/icon.png (256 x 256) from assets/icon.svg. The PNG is committed, so only a
# change of the picture needs this. Needs Debian's rsvg-convert (librsvg2-bin) and
# ImageMagick (which reads no SVG by itself on Debian).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
svg="$here/assets/icon.svg"
png="$here/assets/icon.png"
size=256

if ! command -v rsvg-convert >/dev/null; then
  echo "rsvg-convert bulunamadı: apt-get install librsvg2-bin" >&2
  exit 1
fi
tmp=$(mktemp --suffix=.png)
trap 'rm -f "$tmp"' EXIT
rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio --output "$tmp" "$svg"
# Same bytes for the same picture: no time stamps or other text chunks in the file.
/usr/bin/convert "$tmp" -strip -define png:exclude-chunks=date,time PNG32:"$png"
echo "$png"
