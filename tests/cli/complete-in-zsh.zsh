#!/usr/bin/env zsh
# What zsh completes for LINE, the completion functions of FOLDER first on fpath: an interactive
# zsh on a pseudo-terminal is sent LINE and a tab, and each match the completion system adds is
# printed, sorted, one a line.
# Usage: complete-in-zsh.zsh FOLDER LINE
zmodload zsh/zpty || exit 1
zpty shell zsh -f -i
# Each match is printed as the completion system adds it, and a mark once the completion is over.
zpty -w shell "PROMPT=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D
compadd() {
  if (( \${@[(I)-[OAD]*]} )); then builtin compadd \"\$@\"; return; fi
  local -a found; builtin compadd -O found \"\$@\"
  (( \$#found )) && print -r -l -- MATCH:\${^found}
  builtin compadd \"\$@\"
}
completion-over() { print -r -- COMPLETION-OVER; }
comppostfuncs=(completion-over)
print READY"
while zpty -r shell line; do [[ $line == READY* ]] && break; done
zpty -w -n shell "$2"$'\t'
typeset -aU matches
while zpty -r shell line; do
  [[ $line == *COMPLETION-OVER* ]] && break
  [[ $line == *MATCH:* ]] && matches+=("${${line#*MATCH:}%%$'\r'*}")
done
zpty -d shell
(( $#matches )) && print -r -l -- ${(o)matches}
exit 0
