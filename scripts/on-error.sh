# Sourced first by every script: stop at the first failing command, in functions and subshells
# too, and say on standard error which command it was, in which script and on which line.
set -eEuo pipefail
on_error() {
  # Command substitutions run without -e: there a failure is the caller's to judge, and the
  # caller's own trap reports it when it matters.
  [[ $- == *e* ]] || return 0
  local status=$1 line=$2 command=$3 statuses=$4 where="" i at
  # From the script's own line down through each function called, so that a failure inside a
  # shared helper still names the line that called it.
  for ((i = ${#FUNCNAME[@]} - 1; i >= 1; i--)); do
    at=${BASH_LINENO[i - 1]}
    [ "$i" -eq 1 ] && at=$line
    if [ "$i" -eq $((${#FUNCNAME[@]} - 1)) ]; then
      where="${BASH_SOURCE[i]}: line $at"
    else
      where+=", in ${FUNCNAME[i]} at ${BASH_SOURCE[i]} line $at"
    fi
  done
  # Bash names only a pipeline's last command: its statuses tell which part failed.
  if [[ "$statuses" == *" "* ]]; then
    echo "$where: the pipeline ending in '$command' failed with the statuses $statuses" >&2
  else
    echo "$where: '$command' failed with exit status $status" >&2
  fi
}
trap 'on_error "$?" "$LINENO" "$BASH_COMMAND" "${PIPESTATUS[*]}"' ERR
