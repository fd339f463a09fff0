#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) with the openbox window manager, then stops both.
# Usage: run-under-xvfb.sh COMMAND [ARGUMENTS...]
# KOLBRIX_XVFB_SCREENS gives the server's screens (default: -screen 0 1280x1024x24);
# KOLBRIX_XVFB_WM=none runs the command without a window manager.
set -uo pipefail

workdir=$(mktemp -d)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

# The server picks a free display number and writes it to a pipe.
mkfifo "$workdir/display"
exec {display_fd}<>"$workdir/display"
# shellcheck disable=SC2086 # the screens are several arguments
Xvfb -displayfd "$display_fd" ${KOLBRIX_XVFB_SCREENS:--screen 0 1280x1024x24} -nolisten tcp -noreset >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
# One read, so that a slow start on a busy machine cannot split the number.
display=
read -r -t 60 display <&"$display_fd"
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$workdir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

if [ "${KOLBRIX_XVFB_WM:-openbox}" != none ]; then
  HOME="$workdir" openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
  wm_pid=$!
  # openbox is ready once it owns the window manager selection of screen 0.
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

"$@"
