#!/usr/bin/env bash
# What the scripts' shared error report says, and when it keeps quiet: small scripts that source
# it fail in different places, and their standard error and exit status are compared.
# Usage: on_error_test.sh SCRIPTS_FOLDER
set -euo pipefail
scripts=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/on-error-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# Each case: a name, the script's body after the line that sources the report, the exit status
# and the standard error expected. In the expected text, @S@ stands for the script's path; its
# first body line is line 2.
names=() bodies=() statuses=() errors=()
add() { names+=("$1"); bodies+=("$2"); statuses+=("$3"); errors+=("$4"); }

add top-level 'echo before
ls /nonexistent-for-the-test 2>/dev/null
echo never' 2 "@S@: line 3: 'ls /nonexistent-for-the-test 2> /dev/null' failed with exit status 2"

add nested-functions 'inner() { "$@"; }
outer() {
  inner "$@"
}
outer sh -c "exit 7"' 7 "@S@: line 6, in outer at @S@ line 4, in inner at @S@ line 2: '\"\$@\"' failed with exit status 7"

add pipeline 'printf "a\n" | grep -q b | cat' 1 \
  "@S@: line 2: the pipeline ending in 'cat' failed with the statuses 0 1 0"

add substitution-assigned 'x=$(echo a; exit 3)
echo never' 3 "@S@: line 2: 'x=\$(echo a; exit 3)' failed with exit status 3"

# Failures that the script itself judges: no report, and the script goes on.
add judged-failures '[ "$(cat /nonexistent-for-the-test 2>/dev/null)" = "" ]
if ! false; then :; fi
false || true
f() { return 4; }
f || echo "f said $?" >/dev/null' 0 ""

for i in "${!names[@]}"; do
  script="$work/${names[i]}.sh"
  printf 'source %q\n%s\n' "$scripts/on-error.sh" "${bodies[i]}" > "$script"
  status=0
  bash "$script" > "$work/stdout" 2> "$work/stderr" || status=$?
  expected=${errors[i]//@S@/$script}
  got=$(cat "$work/stderr")
  if [ "$status" -ne "${statuses[i]}" ] || [ "$got" != "$expected" ]; then
    echo "FAIL [${names[i]}]: exit status $status, expected ${statuses[i]}" >&2
    echo "  stderr:   $got" >&2
    echo "  expected: $expected" >&2
    failures=$((failures + 1))
  fi
  if [ "${names[i]}" = top-level ] && [ "$(cat "$work/stdout")" != before ]; then
    echo "FAIL [top-level]: the script went on after the failure" >&2
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "the error report names what failed, and only that"
