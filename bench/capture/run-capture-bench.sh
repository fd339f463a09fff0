#!/usr/bin/env bash
# Runs the capture benchmark on a private 1920 x 1080 X server that shows a desktop: a picture
# half flat and half photograph on the root window, with xlogo and xclock in front.
# Usage: run-capture-bench.sh PATH/TO/kolbrix_capture_bench [BENCHMARK OPTIONS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export KOLBRIX_XVFB_SCREENS="-screen 0 1920x1080x24"
exec "$here/../../tests/app/run-under-xvfb.sh" bash -c '
  set -euo pipefail
  picture=$(mktemp --suffix=.png)
  trap "rm -f $picture; kill %1 %2 2>/dev/null" EXIT
  /usr/bin/convert -size 1920x1080 xc:"#ececec" \( -size 960x1080 plasma:fractal -blur 0x2 \) -geometry +960+0 \
    -composite -fill "#3060a0" -draw "rectangle 40,40 900,120" "$picture"
  /usr/bin/display -window root "$picture" || true
  xlogo -geometry 400x300+100+400 2>/dev/null &
  xclock -geometry 300x300+600+500 2>/dev/null &
  xdotool search --sync --onlyvisible --class xclock >/dev/null
  "$@"' run-capture-bench "$@"
