#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and checks that a desktop finds what it needs there:
# the programs, the help pages, the menu entry, the icon and the picture types.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "check-install: $*" >&2; exit 1; }
for file in bin/kolbrix bin/kolbrix-convert share/kolbrix/help/index.html share/applications/kolbrix.desktop \
            share/icons/hicolor/256x256/apps/kolbrix.png share/icons/hicolor/scalable/apps/kolbrix.svg \
            share/mime/packages/kolbrix.xml share/locale/fr/LC_MESSAGES/kolbrix.mo; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
desktop-file-validate "$prefix/share/applications/kolbrix.desktop" || fail "the desktop entry is refused"
grep -qx 'Exec=kolbrix %f' "$prefix/share/applications/kolbrix.desktop" || fail "the entry does not pass the file"
xmllint --noout "$prefix/share/mime/packages/kolbrix.xml" || fail "the picture types do not parse"
update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "the picture types are refused"
grep -q '^image/x-kolbrix-rla:\*\.rla$' "$prefix/share/mime/globs" || fail "RLA files are not known"
# Every type the entry opens is one the desktop knows, its own or ours.
for type in $(sed -n 's/^MimeType=//p' "$prefix/share/applications/kolbrix.desktop" | tr ';' ' '); do
  grep -q "type=\"$type\"" /usr/share/mime/packages/freedesktop.org.xml "$prefix/share/mime/packages/kolbrix.xml" ||
    fail "$type is no known picture type"
done
"$prefix/bin/kolbrix-convert" --help >/dev/null || fail "the installed converter does not run"
# The installed converter speaks French from the installed catalogue.
french=$(env -u LANGUAGE -u LC_ALL LANG=fr_FR.UTF-8 "$prefix/bin/kolbrix-convert" 2>&1 | head -1) || true
[ "$french" = "kolbrix-convert: rien à faire" ] || fail "the installed converter says '$french' in French"
echo "installed and complete"
