#!/usr/bin/env bash
# Draws the program's icon (a fare card with a stream's waves and a chip) with
# ImageMagick: mainicon.png (64 x 64, 32 bits) and mainicon.ico for Windows.
# Run it again after changing the drawing; both files are committed.
set -euo pipefail
cd "$(dirname "$0")"

convert -size 64x64 xc:none \
  \( -size 56x40 gradient:'#2f8cf0'-'#16b5a8' -rotate -90 -resize 56x40\! \
     \( -size 56x40 xc:none -fill white -draw 'roundrectangle 0,0 55,39 7,7' \) \
     -compose DstIn -composite \) \
  -geometry +4+12 -compose Over -composite \
  -fill none -stroke '#0d3f73' -strokewidth 1 -draw 'roundrectangle 4.5,12.5 59.5,51.5 7,7' \
  -stroke none -fill '#f4c752' -draw 'roundrectangle 11,19 23,28 2,2' \
  -stroke '#b8892a' -strokewidth 1 -draw 'line 11,23.5 23,23.5' -draw 'line 17,19 17,28' \
  -fill none -stroke white -strokewidth 2.5 -draw 'fill none path "M 10,37 Q 13,33 16,37 Q 19,41 22,37 Q 25,33 28,37 Q 31,41 34,37 Q 37,33 40,37 Q 43,41 46,37 Q 49,33 52,37 Q 55,41 58,37"' \
  -fill none -stroke '#d9f4ff' -strokewidth 1.8 -draw 'fill none path "M 10,45 Q 13,42 16,45 Q 19,48 22,45 Q 25,42 28,45 Q 31,48 34,45 Q 37,42 40,45 Q 43,48 46,45 Q 49,42 52,45 Q 55,48 58,45"' \
  -stroke none -fill white -draw 'circle 49,22 49,26' \
  -fill '#2f8cf0' -draw 'circle 49,22 49,24' \
  PNG32:mainicon.png

# One 64 x 64 image at 32 bits per pixel, as the icon group declares.
convert mainicon.png -define icon:auto-resize=64 mainicon.ico
