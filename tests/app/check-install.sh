#!/usr/bin/env bash
# Installs the build tree for one user, as the README says for --prefix ~/.local, into the home
# folder of a user made up for the test, runs the README's commands for that prefix and checks
# that the desktop, man and the shells find there what they need: the programs, the help pages,
# the menu entry, the icon, the picture types, the manual pages, the completions and the
# software centre's entry.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
prefix=$home/.local
# Nothing of the test's own user: the standard places under the made-up home.
as_user() { env -u XDG_DATA_HOME -u XDG_DATA_DIRS -u XDG_CONFIG_HOME -u XDG_CONFIG_DIRS -u XDG_CURRENT_DESKTOP \
                -u MANPATH -u BASH_COMPLETION_USER_DIR HOME="$home" PATH="$prefix/bin:$PATH" "$@"; }
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
as_user update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "the picture types are refused"
as_user update-desktop-database "$prefix/share/applications" || fail "the menu entry is refused"

share=$prefix/share
for file in bin/kolbrix bin/kolbrix-convert bin/kolbrix-capture share/kolbrix/help/index.html \
            share/applications/kolbrix.desktop share/icons/hicolor/256x256/apps/kolbrix.png \
            share/icons/hicolor/scalable/apps/kolbrix.svg share/mime/packages/kolbrix.xml \
            share/metainfo/org.kolbrix.Kolbrix.metainfo.xml share/locale/fr/LC_MESSAGES/kolbrix.mo; do
  [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for program in kolbrix kolbrix-convert kolbrix-capture; do
  for file in man/man1/$program.1 bash-completion/completions/$program zsh/site-functions/_$program; do
    [ -s "$share/$file" ] || fail "share/$file is not installed"
  done
done
# The French pages come from a build that has the French locale, as the tests' has.
if [ -e "$build/documents/fr/man1/kolbrix.1" ]; then
  [ -s "$share/man/fr/man1/kolbrix-convert.1" ] || fail "the French manual pages are not installed"
fi
desktop-file-validate "$share/applications/kolbrix.desktop" || fail "the desktop entry is refused"
grep -qx 'Exec=kolbrix %f' "$share/applications/kolbrix.desktop" || fail "the entry does not pass the file"
appstreamcli validate --no-net "$share/metainfo/org.kolbrix.Kolbrix.metainfo.xml" >/dev/null ||
  fail "the software centre's entry is refused: $(appstreamcli validate --no-net "$share/metainfo/org.kolbrix.Kolbrix.metainfo.xml")"
xmllint --noout "$share/mime/packages/kolbrix.xml" || fail "the picture types do not parse"
grep -q '^image/x-kolbrix-rla:\*\.rla$' "$share/mime/globs" || fail "RLA files are not known"
# Every type the entry opens is one the desktop knows, its own or ours.
for type in $(sed -n 's/^MimeType=//p' "$share/applications/kolbrix.desktop" | tr ';' ' '); do
  grep -q "type=\"$type\"" /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/kolbrix.xml" ||
    fail "$type is no known picture type"
done

# The user's desktop names the program's own types and opens pictures with it.
printf '\x52\xcc\x00\x01' > "$home/picture.rla"
[ "$(as_user XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$home/picture.rla")" = image/x-kolbrix-rla ] ||
  fail "the desktop does not know RLA files"
for type in image/vnd.zbrush.pcx image/x-pcx image/x-kolbrix-cut; do
  [ "$(as_user xdg-mime query default $type)" = kolbrix.desktop ] || fail "$type does not open with KOLBRIX"
done
# man finds the pages beside the programs on the PATH; bash-completion loads the completions
# from the user's data folder; zsh from the folder the README adds to fpath.
[ "$(as_user man -w kolbrix-convert)" = "$share/man/man1/kolbrix-convert.1" ] || fail "man does not find the page"
as_user bash -c 'source /usr/share/bash-completion/bash_completion && __load_completion kolbrix-capture &&
                 complete -p kolbrix-capture' >/dev/null || fail "bash does not load the completion"
[ "$(as_user zsh -f -c 'fpath=(~/.local/share/zsh/site-functions $fpath); autoload -Uz compinit; compinit -u -D
                         print -r -- $_comps[kolbrix-convert]')" = _kolbrix-convert ] || fail "zsh does not find the completion"
as_user kolbrix-convert --help >/dev/null || fail "the installed converter does not run"
# The installed converter speaks French from the installed catalogue.
french=$(env -u LANGUAGE -u LC_ALL LANG=fr_FR.UTF-8 "$prefix/bin/kolbrix-convert" 2>&1 | head -1) || true
[ "$french" = "kolbrix-convert: rien à faire" ] || fail "the installed converter says '$french' in French"
echo "installed and complete"
