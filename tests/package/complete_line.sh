# Sourced by package_test.sh in a bash without start-up files: loads the completion the way
# bash-completion does for a command on PATH, then completes each line given as an argument
# ("LINE|..."), printing "CASE LINE" and what Tab offers, one per line, sorted.
source /usr/share/bash-completion/bash_completion || exit 1
for program in vrxtool viridex vrx-sim; do
  __load_completion "$program" && complete -p "$program" | grep -q -- "-F _vrx_complete" || echo "MISSING $program"
done
echo "FOUND $(type -P vrxtool)"

# The words as readline hands them over: blanks outside quotes split, quotes and backslashes stay.
split_line() {
  COMP_WORDS=()
  local word="" quote="" c i
  for ((i = 0; i < ${#1}; i++)); do
    c=${1:i:1}
    if [[ -n $quote ]]; then
      word+=$c
      [[ $c == "$quote" ]] && quote=""
      continue
    fi
    case $c in
      \\) word+=$c${1:i+1:1}; ((i++)) ;;
      \' | \") word+=$c; quote=$c ;;
      " ") [[ -n $word ]] && COMP_WORDS+=("$word"); word="" ;;
      *) word+=$c ;;
    esac
  done
  COMP_WORDS+=("$word")
}

for c in "$@"; do
  line=${c%%|*}
  split_line "$line"
  COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMPREPLY=()
  _vrx_complete "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf 'CASE %s\n' "$line"
  printf '%s\n' "${COMPREPLY[@]}" | sort | sed '/^$/d'
done
