#!/usr/bin/env bash
# Converts 64 PNG pictures of 2 megapixels to JPEG (quality 80) in three ways, on the same cores:
#   kolbrix-convert's batch mode (--to jpg -j N), one process for all the files;
#   one kolbrix-convert process per file, run one after the other, as a shell loop would;
#   vips, one process per file, run N at a time by xargs -P.
# The rounds are interleaved (each round runs every way once) and the median of each is shown,
# with the ratios. The files live in /dev/shm, so no disk is timed.
# Usage: bench/batch-convert.sh KOLBRIX-CONVERT [CORES [ROUNDS]]
#   CORES: a taskset list such as 2,5-9 (default: every processor); N is their number.
# Needs ImageMagick and vips (libvips-tools).
set -euo pipefail

converter=$(realpath "$1")
cores=${2:-0-$(($(nproc) - 1))}
rounds=${3:-5}
jobs=$(taskset -c "$cores" nproc)
folder=$(mktemp -d /dev/shm/kolbrix-batch-XXXXXX)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/in" "$folder/out"

# A photograph-like picture, shifted for each file so that no two files are alike.
/usr/bin/convert -size 1732x1155 -seed 7 plasma:fractal -blur 0x1 -depth 8 "$folder/base.png"
for i in $(seq -w 1 64); do
  /usr/bin/convert "$folder/base.png" -roll "+$((10#$i * 23))+$((10#$i * 17))" "$folder/in/picture$i.png"
done

names=("kolbrix-convert --to jpg -j $jobs" "kolbrix-convert, one process per file" "vips by xargs -P $jobs")
commands=(
  "'$converter' --to jpg --out '$folder/out' -j $jobs '$folder'/in/*.png"
  "for f in '$folder'/in/*.png; do '$converter' \"\$f\" '$folder/out/'\"\$(basename \"\$f\" .png)\".jpg; done"
  "printf '%s\\0' '$folder'/in/*.png | xargs -0 -P $jobs -n 1 sh -c 'vips copy \"\$1\" \"$folder/out/\$(basename \"\$1\" .png).jpg[Q=80]\"' vips"
)

declare -A times
for ((round = 1; round <= rounds; round++)); do
  for k in "${!commands[@]}"; do
    rm -f "$folder"/out/*
    start=$EPOCHREALTIME
    taskset -c "$cores" bash -c "${commands[$k]}"
    times[$k]+="$(awk "BEGIN {print $EPOCHREALTIME - $start}") "
  done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
echo "64 files of 2 megapixels, PNG to JPEG, cores $cores ($jobs), $rounds rounds, median seconds:"
declare -a medians
for k in "${!commands[@]}"; do
  medians[$k]=$(echo "${times[$k]}" | median)
  printf '  %-42s %8.3f   (%s)\n' "${names[$k]}" "${medians[$k]}" "${times[$k]% }"
done
awk -v batch="${medians[0]}" -v single="${medians[1]}" -v vips="${medians[2]}" -v jobs="$jobs" 'BEGIN {
  printf "speed-up of the batch mode over one process per file: %.2f (%.2f x the %d cores)\n", single / batch, single / batch / jobs, jobs
  printf "batch mode beside vips by xargs -P: %.2f x its time\n", batch / vips
}'
