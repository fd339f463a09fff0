#!/usr/bin/env bash
# What bash completes for the last of WORDS, with the completion SCRIPT sourced as bash-completion
# sources it: the function that `complete` names for the program, called with COMP_WORDS.
# Usage: complete-in-bash.sh SCRIPT WORD...   (prints the completions sorted, one a line)
set -uo pipefail
script=$1
shift
source "$script"
function=$(complete -p "$1" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "complete-in-bash: $script completes nothing for $1" >&2; exit 1; }
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
"$function"
[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
