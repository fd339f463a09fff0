#!/usr/bin/env bash
# Runs a command in a private headless sway session, then stops it.
# Usage: run-under-sway.sh COMMAND [ARGUMENTS...]
#
# sway refuses to run as root, so under root it runs as the unprivileged user nobody
# (KOLBRIX_SWAY_USER=UID:GID for another) in a runtime folder of its own; the command keeps its
# own user and reaches the compositor through absolute socket paths: WAYLAND_DISPLAY and SWAYSOCK
# are set to them, XDG_SESSION_TYPE=wayland, DISPLAY is unset.
#
# KOLBRIX_SWAY_OUTPUTS lists the outputs as NAME:WIDTHxHEIGHT+X+Y@SCALE[/TRANSFORM] words, the
# transform as sway names it (90, flipped-270...) (default two:
# HEADLESS-1:1024x768+0+0@1 HEADLESS-2:800x600+1024+0@2, the second at logical size 400 x 300).
# KOLBRIX_SWAY_PORTAL=1 runs the command inside dbus-run-session with PipeWire,
# xdg-desktop-portal and xdg-desktop-portal-wlr started first (XDG_CURRENT_DESKTOP=sway).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
workdir=$(mktemp -d)
compositor_user=${KOLBRIX_SWAY_USER:-65534:65534}
cleanup() {
  [ -n "${sway_pid:-}" ] && kill "$sway_pid" 2>/dev/null && wait "$sway_pid" 2>/dev/null
  [ -n "${swayrun:-}" ] && rm -rf "$swayrun"
  # The document portal that xdg-desktop-portal starts mounts its folder in the runtime folder
  # and unmounts it once the session bus has gone.
  for _ in $(seq 100); do
    mountpoint -q "$workdir/run/doc" 2>/dev/null || break
    sleep 0.05
  done
  mountpoint -q "$workdir/run/doc" 2>/dev/null && fusermount3 -u -z "$workdir/run/doc"
  rm -rf "$workdir"
}
trap cleanup EXIT
fail() {
  echo "run-under-sway: $*" >&2
  [ -f "$workdir/sway.log" ] && tail -n 30 "$workdir/sway.log" >&2
  exit 1
}

# The compositor's runtime folder: its own, mode 0700, as libwayland demands.
swayrun=$(mktemp -d /tmp/kolbrix-sway-XXXXXX)
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  chown "$compositor_user" "$swayrun"
  run_as=(setpriv --reuid="${compositor_user%%:*}" --regid="${compositor_user##*:}" --clear-groups)
fi
chmod 0700 "$swayrun"
# No bar, no wallpaper program: the desktop is sway's plain background. The pointer stays where
# the tests put it, also when the focus goes to another output.
# The test windows get a title bar and a border, so that a window and its client area differ.
printf 'focus_follows_mouse no\nmouse_warping none\nfor_window [app_id="^kolbrix"] border normal 3\n' >"$swayrun/config"
[ "$(id -u)" -eq 0 ] && chown "$compositor_user" "$swayrun/config"

# The command's own runtime folder (PipeWire and the portals put their sockets there).
export XDG_RUNTIME_DIR="$workdir/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$swayrun" XDG_RUNTIME_DIR="$swayrun" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
  "${run_as[@]}" sway --config "$swayrun/config" >"$workdir/sway.log" 2>&1 &
sway_pid=$!

socket=
for _ in $(seq 600); do
  kill -0 "$sway_pid" 2>/dev/null || fail "sway stopped"
  socket=$(find "$swayrun" -maxdepth 1 -name 'sway-ipc.*.sock' -print -quit 2>/dev/null)
  [ -n "$socket" ] && [ -S "$swayrun/wayland-1" ] && swaymsg -s "$socket" -t get_version >/dev/null 2>&1 && break
  socket=
  sleep 0.05
done
[ -n "$socket" ] || fail "sway did not start"
export SWAYSOCK="$socket" WAYLAND_DISPLAY="$swayrun/wayland-1" XDG_SESSION_TYPE=wayland
unset DISPLAY WAYLAND_SOCKET

# One output exists from the start; the others are made.
outputs=(${KOLBRIX_SWAY_OUTPUTS:-HEADLESS-1:1024x768+0+0@1 HEADLESS-2:800x600+1024+0@2})
for ((i = 1; i < ${#outputs[@]}; ++i)); do
  swaymsg create_output >/dev/null || fail "cannot make output $((i + 1))"
done
for output in "${outputs[@]}"; do
  if [[ ! "$output" =~ ^([A-Z0-9-]+):([0-9]+x[0-9]+)\+([0-9]+)\+([0-9]+)@([0-9.]+)(/([a-z0-9-]+))?$ ]]; then
    fail "bad output $output"
  fi
  swaymsg output "${BASH_REMATCH[1]}" resolution "${BASH_REMATCH[2]}" position "${BASH_REMATCH[3]}" \
    "${BASH_REMATCH[4]}" scale "${BASH_REMATCH[5]}" transform "${BASH_REMATCH[7]:-normal}" >/dev/null ||
    fail "cannot set up $output"
done

if [ "${KOLBRIX_SWAY_PORTAL:-0}" = 1 ]; then
  # The bus and the services it starts write their chatter to standard error; the command keeps
  # standard output (fd 3 on the way).
  XDG_CURRENT_DESKTOP=sway dbus-run-session -- "$here/with-portal.sh" "$@" 3>&1 1>&2
else
  "$@"
fi
