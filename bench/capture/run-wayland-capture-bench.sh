#!/usr/bin/env bash
# Times whole-process screen captures on a private headless sway beside grim, at 1920 x 1080 and
# 3840 x 2160: `kolbrix-capture screen out.png` through wlroots' screen copy and `grim out.png`
# (PNG at grim's default level), then, at 1920 x 1080, the desktop portal's round trip
# (KOLBRIX_CAPTURE=portal) beside grim again. The desktop is one window showing a picture half
# flat and half photograph. Prints the mean time of each, their ratio and the files' sizes.
# Usage: run-wayland-capture-bench.sh BUILD_DIR [RUNS]   (BUILD_DIR holds kolbrix-capture and
# tests/kolbrix-wayland-test-window)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run-wayland-capture-bench.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-10}
export KOLBRIX_CAPTURE_BIN="$build/kolbrix-capture" KOLBRIX_TEST_WINDOW="$build/tests/kolbrix-wayland-test-window"
export KOLBRIX_BENCH_RUNS=$runs

measure='
  set -euo pipefail
  work=$(mktemp -d)
  trap "exec 5>&-; wait; rm -rf $work" EXIT
  size=${KOLBRIX_SWAY_OUTPUTS#*:}; size=${size%%+*}
  /usr/bin/convert -size "$size" xc:"#ececec" \( -size "${size%x*}"x"${size#*x}" plasma:fractal -blur 0x2 -crop 50%x100%+0+0 \) \
    -geometry +$(( ${size%x*} / 2 ))+0 -composite -fill "#3060a0" -draw "rectangle 40,40 900,120" -depth 8 "$work/desktop.ppm"
  # The window lives until its standard input, this shell'"'"'s fd 5, closes.
  mkfifo "$work/input"
  "$KOLBRIX_TEST_WINDOW" --fill --picture "$work/desktop.ppm" <"$work/input" >"$work/ready" &
  exec 5>"$work/input"
  until grep -q ready "$work/ready" 2>/dev/null; do sleep 0.05; done
  sleep 0.3
  mean_ms() {  # mean wall time in milliseconds of RUNS runs of a command
    local total=0 start end
    "$@" >/dev/null
    for ((i = 0; i < KOLBRIX_BENCH_RUNS; ++i)); do
      start=$EPOCHREALTIME; "$@" >/dev/null; end=$EPOCHREALTIME
      total=$(( total + (${end/./} - ${start/./}) ))
    done
    echo $(( total / KOLBRIX_BENCH_RUNS / 1000 ))
  }
  ours=$(mean_ms env KOLBRIX_CAPTURE=$BACKEND "$KOLBRIX_CAPTURE_BIN" screen "$work/ours.png")
  grim=$(mean_ms grim "$work/grim.png")
  printf "%-8s %-9s kolbrix-capture %5d ms %9d bytes   grim %5d ms %9d bytes   ratio %s\n" \
    "$BACKEND" "$size" "$ours" "$(stat -c %s "$work/ours.png")" "$grim" "$(stat -c %s "$work/grim.png")" \
    "$(awk -v a="$ours" -v b="$grim" "BEGIN { printf \"%.2f\", a / b }")"
'
for size in 1920x1080 3840x2160; do
  BACKEND=wlroots KOLBRIX_SWAY_OUTPUTS="HEADLESS-1:$size+0+0@1" "$here/../../tests/screen/run-under-sway.sh" \
    bash -c "$measure"
done
rm -f /tmp/out.png
BACKEND=portal KOLBRIX_SWAY_PORTAL=1 KOLBRIX_SWAY_OUTPUTS="HEADLESS-1:1920x1080+0+0@1" \
  "$here/../../tests/screen/run-under-sway.sh" bash -c "$measure" 2>/dev/null
