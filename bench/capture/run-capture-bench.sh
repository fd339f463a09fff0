#!/usr/bin/env bash
# Runs the capture benchmark on a private X server that shows a desktop: a picture half flat and
# half photograph on the root window, with xlogo and xclock in front.
# Usage: [KOLBRIX_BENCH_SCREEN=WxH] run-capture-bench.sh PATH/TO/kolbrix_capture_bench [BENCHMARK OPTIONS...]
# The screen is 1920x1080 unless KOLBRIX_BENCH_SCREEN names another size, such as 3840x2160.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KOLBRIX_BENCH_SCREEN=${KOLBRIX_BENCH_SCREEN:-1920x1080}
export KOLBRIX_XVFB_SCREENS="-screen 0 ${KOLBRIX_BENCH_SCREEN}x24"
exec "$here/../../tests/app/run-under-xvfb.sh" bash -c '
  set -euo pipefail
  picture=$(mktemp --suffix=.png)
  trap "rm -f $picture; kill %1 %2 2>/dev/null" EXIT
  width=${KOLBRIX_BENCH_SCREEN%x*} height=${KOLBRIX_BENCH_SCREEN#*x}
  /usr/bin/convert -size "$KOLBRIX_BENCH_SCREEN" xc:"#ececec" \( -size $((width / 2))x$height plasma:fractal -blur 0x2 \) \
    -geometry +$((width / 2))+0 -composite -fill "#3060a0" -draw "rectangle 40,40 900,120" "$picture"
  /usr/bin/display -window root "$picture" || true
  xlogo -geometry 400x300+100+400 2>/dev/null &
  xclock -geometry 300x300+600+500 2>/dev/null &
  xdotool search --sync --onlyvisible --class xclock >/dev/null
  "$@"' run-capture-bench "$@"
