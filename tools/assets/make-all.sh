#!/usr/bin/env bash
# Regenerates every sound and picture under web/public/ from the sources in this folder.
# Needs node, sox, lame, rsvg-convert, zopflipng and cwebp; a normal build uses the committed results.
set -euo pipefail
cd "$(dirname "$0")/../.."
HERE=tools/assets
OUT=web/public
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Every loop is rendered LEAD + LOOP + FOLD seconds long: the lead-in lets filters and reverb
# settle and is cut off; the last FOLD seconds are crossfaded (equal power) over the first ones,
# so that the end runs into the start without a seam.
LEAD=3
LOOP=60
FOLD=4
LOOP_KBPS=96

declare -A ROOM=(
  [pluie]="reverb 20 60 50"
  [vent]=""
  [feu]="reverb 15 50 30"
  [grotte]="reverb 92 35 100 100 70"
  [riviere]=""
  [nuit]="reverb 35 60 70"
)

sox_() { sox -R -V1 "$@"; }

make_sounds() {
  mkdir -p "$OUT/sons"
  node "$HERE/sounds.mjs" "$WORK" "$LEAD" "$LOOP" "$FOLD"
  for name in pluie vent feu grotte riviere nuit; do
    local w="$WORK/$name"
    # shellcheck disable=SC2086 # the room settings are several arguments
    sox_ "$w.wav" -e floating-point "$w-room.wav" ${ROOM[$name]} trim "$LEAD" $((LOOP + FOLD))
    sox_ "$w-room.wav" "$w-head.wav" trim 0 "$FOLD" fade q "$FOLD"
    sox_ "$w-room.wav" "$w-tail.wav" trim "$LOOP" "$FOLD" fade q 0 "$FOLD" "$FOLD"
    sox_ "$w-room.wav" "$w-body.wav" trim "$FOLD" $((LOOP - FOLD))
    sox_ -m -v 1 "$w-head.wav" -v 1 "$w-tail.wav" "$w-seam.wav"
    sox_ "$w-seam.wav" "$w-body.wav" -b 16 "$w-loop.wav"
    # lame, unlike sox's own encoder, records its delay and padding, so decoders play the loop exactly
    lame --quiet --noreplaygain -q 2 -m m -b "$LOOP_KBPS" "$w-loop.wav" "$OUT/sons/$name.mp3"
  done
  sox_ "$WORK/des.wav" -b 16 "$WORK/des-room.wav" reverb 12 50 25 trim 0 1.1 fade 0 1.1 0.25
  lame --quiet --noreplaygain -q 2 -m m -b 128 "$WORK/des-room.wav" "$OUT/sons/des.mp3"
}

# Decodes the loops as a player would (lame honours its own delay and padding) and reports the
# figures to check by ear and eye: length, levels around the seam, peaks.
report_sounds() {
  for name in pluie vent feu grotte riviere nuit des; do
    lame --quiet --decode "$OUT/sons/$name.mp3" "$WORK/$name-decoded.wav"
    echo "$name.mp3: $(stat -c %s "$OUT/sons/$name.mp3") bytes, $(sox --i -s "$WORK/$name-decoded.wav") samples," \
      "$(sox "$WORK/$name-decoded.wav" -n stats 2>&1 | awk '/Pk lev dB|RMS lev dB/ { printf "%s %s ", $1 " " $2, $4 }')"
  done
  node "$HERE/seam-report.mjs" "$WORK"/{pluie,vent,feu,grotte,riviere,nuit}-decoded.wav
}

LOGO_SIZES="32 64 128 192 512"
TOUCH_ICON_SIZE=180

make_images() {
  mkdir -p "$OUT/cadres"
  node "$HERE/images.mjs" "$WORK"
  for size in $LOGO_SIZES; do
    # below 128 px the runes and thin lines would blur into mud: the bolder drawing reads better
    local source=emblem
    [ "$size" -lt 128 ] && source=favicon
    rsvg-convert -w "$size" -h "$size" "$WORK/$source.svg" -o "$OUT/logo-$size.png"
  done
  rsvg-convert -w "$TOUCH_ICON_SIZE" -h "$TOUCH_ICON_SIZE" "$WORK/touch-icon.svg" -o "$OUT/apple-touch-icon.png"
  cp "$WORK/favicon.svg" "$OUT/favicon.svg"
  rsvg-convert "$WORK/frame.svg" -o "$OUT/cadres/base.png"
  rsvg-convert "$WORK/castle.svg" -o "$WORK/castle.png"
  cwebp -quiet -q 90 -sharp_yuv -m 6 "$WORK/castle.png" -o "$OUT/fond-chateau.webp"
  # Same pixels in fewer bytes (a sixth less): the frame and the logo are part of every first visit.
  # Without its lossy options zopflipng keeps every sample, even the colour under a clear pixel.
  for png in "$OUT"/*.png "$OUT"/cadres/*.png; do zopflipng -y -m "$png" "$png" >/dev/null; done
}

make_sounds
report_sounds
make_images
ls -l "$OUT" "$OUT/sons" "$OUT/cadres"
