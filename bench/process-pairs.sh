#!/usr/bin/env bash
# kolbrix-convert beside the tools people run instead, as whole processes on the same core:
#   start-up:          --version beside dwebp -version;
#   decoding 12 MP:    WebP beside dwebp, HEIC beside heif-convert, AVIF beside avifdec, JPEG XL
#                      beside djxl, each writing an uncompressed picture where the tool can
#                      (heif-convert writes only JPEG, PNG or Y4M: Y4M, which has no RGB at all);
#   encoding 24 MP:    a PPM file to JPEG at quality 80 beside cjpeg (floating-point transform).
# Each round runs every command once, one after the other (A B A B ...), so that a change of load
# weighs on both sides alike. Shown per command: the median wall time, its spread (the lowest and
# highest), the median peak resident memory, and the ratio of the medians, ours over theirs. The
# load average at the start and the end is shown too. The files live in /dev/shm.
# Usage: bench/process-pairs.sh KOLBRIX-CONVERT [ROUNDS [CORE]]
#   ROUNDS: default 9; CORE: the processors to run on (default 2), as taskset -c takes them.
# Needs ImageMagick, cwebp, heif-enc, avifenc, cjxl and their decoders, cjpeg and GNU time.
set -euo pipefail

converter=$(realpath "$1")
rounds=${2:-9}
core=${3:-2}
folder=$(mktemp -d /dev/shm/kolbrix-pairs-XXXXXX)
trap 'rm -rf "$folder"' EXIT

# A photograph-like picture of 12 megapixels and one of 24, in each format by its own encoder.
/usr/bin/convert -size 4000x3000 gradient:'#d08040'-'#3060a0' -attenuate 0.4 +noise Gaussian -blur 0x1 \
  -depth 8 -quality 0 "$folder/photo.png"
cwebp -quiet -q 80 "$folder/photo.png" -o "$folder/photo.webp"
heif-enc -q 60 "$folder/photo.png" -o "$folder/photo.heic" >/dev/null
avifenc -j 1 -s 8 --min 24 --max 24 "$folder/photo.png" "$folder/photo.avif" >/dev/null
cjxl --num_threads=0 -e 3 -d 1.5 "$folder/photo.png" "$folder/photo.jxl" >/dev/null 2>&1
/usr/bin/convert -size 6000x4000 plasma:fractal -blur 0x1 -depth 8 "$folder/large.ppm"

k="'$converter'"
pairs=(
  "start-up|$k --version >/dev/null|dwebp -version >/dev/null"
  "WebP 12 MP|$k $folder/photo.webp $folder/webp.bmp|dwebp -quiet $folder/photo.webp -ppm -o $folder/webp.ppm"
  "HEIC 12 MP|$k $folder/photo.heic $folder/heic.bmp|heif-convert $folder/photo.heic $folder/heic.y4m >/dev/null"
  "AVIF 12 MP|$k $folder/photo.avif $folder/avif.bmp|avifdec -j 1 $folder/photo.avif $folder/avif.y4m >/dev/null"
  "JXL 12 MP|$k $folder/photo.jxl $folder/jxl.bmp|djxl $folder/photo.jxl $folder/jxl.ppm >/dev/null 2>&1"
  "PPM to JPEG 24 MP|$k -q 80 $folder/large.ppm $folder/ours.jpg|cjpeg -dct float -quality 80 -outfile $folder/theirs.jpg $folder/large.ppm"
)

# Wall seconds and peak resident KiB of one run, on one line.
run() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$folder/time" taskset -c "$core" bash -c "$1"
  echo "$(awk "BEGIN {printf \"%.4f\", $EPOCHREALTIME - $start}") $(cat "$folder/time")"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds on processor $core"
printf '%-18s %-9s %10s %21s %9s %7s\n' pair side median 'spread (min-max)' 'peak MiB' ratio
for pair in "${pairs[@]}"; do
  IFS='|' read -r name ours theirs <<<"$pair"
  : >"$folder/ours.times"
  : >"$folder/theirs.times"
  run "$ours" >/dev/null && run "$theirs" >/dev/null  # warms the page cache
  for ((round = 1; round <= rounds; round++)); do
    run "$ours" >>"$folder/ours.times"
    run "$theirs" >>"$folder/theirs.times"
  done
  declare -A seconds=()
  for side in ours theirs; do
    seconds[$side]=$(cut -d' ' -f1 "$folder/$side.times" | median)
    spread=$(cut -d' ' -f1 "$folder/$side.times" | sort -g | sed -n '1p;$p' | paste -sd-)
    peak=$(cut -d' ' -f2 "$folder/$side.times" | median)
    ratio=""
    [ "$side" = theirs ] && ratio=$(awk "BEGIN {printf \"%.2f\", ${seconds[ours]} / ${seconds[theirs]}}")
    printf '%-18s %-9s %9ss %21s %9.1f %7s\n' "$name" "$side" "${seconds[$side]}" "$spread" \
      "$(awk "BEGIN {print $peak / 1024}")" "$ratio"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
