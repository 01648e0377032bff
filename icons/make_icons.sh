#!/bin/sh
# Draws the application mark (a white pennant on its pole, on #0E1F2A) and writes the five icon
# files of the bundle icon list. Needs ImageMagick's `convert` and python3.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 1024x1024 xc:none \
    -fill '#0E1F2A' -draw 'roundrectangle 0,0 1023,1023 184,184' \
    -fill white -draw 'roundrectangle 300,200 368,840 28,28' \
    -draw 'polygon 368,220 816,380 368,540' \
    PNG32:"$work/mark.png"

for size in 16 24 32 48 64 128 256 512 1024; do
    convert "$work/mark.png" -filter Lanczos -resize ${size}x${size} PNG32:"$work/$size.png"
done
cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png

# Six 32-bit images: 16 to 64 pixels as bitmaps, 256 as PNG.
convert "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" "$work/64.png" \
    "$work/256.png" icon.ico

# icns: the "icns" magic and total length, then (type, length, PNG data) elements.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
elements = [(b"icp4", 16), (b"icp5", 32), (b"ic11", 32), (b"icp6", 64), (b"ic12", 64),
            (b"ic07", 128), (b"ic08", 256), (b"ic13", 256), (b"ic09", 512),
            (b"ic14", 512), (b"ic10", 1024)]
body = b""
for kind, size in elements:
    data = open(f"{work}/{size}.png", "rb").read()
    body += kind + struct.pack(">I", len(data) + 8) + data
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
