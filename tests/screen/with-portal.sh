#!/usr/bin/env bash
# Inside dbus-run-session: starts PipeWire, the wlroots and GTK portal backends and xdg-desktop-portal on this
# session bus, runs the command once the portal answers, then stops them.
# Usage: with-portal.sh COMMAND [ARGUMENTS...] 3>OUTPUT (the command's standard output)
set -uo pipefail

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT
logs=${XDG_RUNTIME_DIR:?}
fail() {
  echo "with-portal: $*" >&2
  tail -n 20 "$logs"/*.log >&2
  exit 1
}

pipewire >"$logs/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 400); do
  [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
  sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || fail "PipeWire did not start"

has_owner() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}
wait_for_name() {
  for _ in $(seq 400); do
    has_owner "$1" && return 0
    sleep 0.05
  done
  fail "$1 did not start"
}

# The backends first, so that the portal finds them running instead of starting its own: the
# wlroots one takes the pictures (with grim), the GTK one answers the portal's access questions,
# without which xdg-desktop-portal 1.16 offers no Screenshot interface at all.
/usr/libexec/xdg-desktop-portal-wlr >"$logs/portal-wlr.log" 2>&1 &
pids+=($!)
NO_AT_BRIDGE=1 GTK_A11Y=none /usr/libexec/xdg-desktop-portal-gtk >"$logs/portal-gtk.log" 2>&1 &
pids+=($!)
wait_for_name org.freedesktop.impl.portal.desktop.wlr
wait_for_name org.freedesktop.impl.portal.desktop.gtk
/usr/libexec/xdg-desktop-portal >"$logs/portal.log" 2>&1 &
pids+=($!)
wait_for_name org.freedesktop.portal.Desktop

# Standard output is on fd 3 (see run-under-sway.sh).
"$@" 1>&3 3>&-
