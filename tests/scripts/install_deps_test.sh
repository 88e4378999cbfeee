#!/usr/bin/env bash
# The install script's decisions, made on stand-ins: dpkg-query answers from a status file of the
# case's own, apt-get, sudo and npm record what they are asked, and PATH holds nothing else but
# the few tools the script uses. Nothing real is installed and no system file is read or written.
# Usage: install_deps_test.sh SCRIPTS_FOLDER
set -euo pipefail
scripts=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# An ordinary user's case works in a folder of its own below this one.
chmod 755 "$work"
failures=0
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# A fixture: the scripts in a tree of their own, so that the page tests' lock file is there only
# when a case puts it there; apt's sources in a folder of the case's own, with source entries;
# the stand-ins and the real tools the script may use, and nothing else, on PATH. Made once and
# copied for each case.
template="$work/template"
mkdir -p "$template/tree/scripts" "$template/bin" "$template/apt/sources.list.d"
cp "$scripts"/*.sh "$template/tree/scripts/"
printf 'Types: deb deb-src\nURIs: http://mirror.invalid/debian\nSuites: bookworm\nComponents: main\n' \
  > "$template/apt/sources.list.d/debian.sources"
for file in dpkg-status asked apt-calls sudo-calls npm-calls; do : > "$template/$file"; done
for tool in bash env id dirname grep sed tee tr sha256sum cut cat mkdir; do
  ln -s "$(command -v "$tool")" "$template/bin/$tool"
done

# Like the real one, it prints the known packages and exits 1, with a message, when dpkg has
# never heard of one of them.
cat > "$template/bin/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
here=${0%/bin/*}
if [ "$1" != -W ] || [ "$2" != '-f=${Package}:${Status}\n' ]; then
  echo "dpkg-query stand-in: unexpected arguments: $*" >&2
  exit 2
fi
shift 2
declare -A known
while IFS= read -r line; do known[${line%%:*}]=$line; done < "$here/dpkg-status"
status=0
for p in "$@"; do
  echo "$p" >> "$here/asked"
  if [ -n "${known[$p]:-}" ]; then
    echo "${known[$p]}"
  else
    echo "dpkg-query: no packages found matching $p" >&2
    status=1
  fi
done
exit "$status"
STANDIN

# Records each call without its -o options; a real one would stop at debconf's questions
# without DEBIAN_FRONTEND=noninteractive. Fails the command named in apt-fails.
cat > "$template/bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
here=${0%/bin/*}
if [ "${DEBIAN_FRONTEND:-}" != noninteractive ]; then
  echo "apt-get stand-in: would wait for answers to debconf's questions" >&2
  exit 100
fi
args=()
while [ "$#" -gt 0 ]; do
  if [ "$1" = -o ]; then shift 2; else args+=("$1"); shift; fi
done
echo "${args[*]}" >> "$here/apt-calls"
if [ "${args[0]}" = "$(cat "$here/apt-fails" 2>/dev/null)" ]; then
  echo "E: the stand-in's ${args[0]} failed" >&2
  exit 100
fi
STANDIN

cat > "$template/bin/sudo" <<'STANDIN'
#!/usr/bin/env bash
here=${0%/bin/*}
echo "$*" >> "$here/sudo-calls"
exec "$@"
STANDIN
chmod +x "$template/bin/dpkg-query" "$template/bin/apt-get" "$template/bin/sudo"

new_case() {
  case_name=$1
  dir="$work/$1"
  cp -a "$template" "$dir"
}

# Puts node and npm on the fixture's PATH, as on a machine with Node.js; npm records its calls
# and the folder it ran in.
with_node() {
  printf '#!/usr/bin/env bash\n' > "$dir/bin/node"
  cat > "$dir/bin/npm" <<'STANDIN'
#!/usr/bin/env bash
here=${0%/bin/*}
echo "${PWD#"$here/"}: $*" >> "$here/npm-calls"
mkdir -p node_modules
STANDIN
  chmod +x "$dir/bin/node" "$dir/bin/npm"
}

# Runs the fixture's install script in MODE, as the given user (default: the test's own), and
# keeps its exit status and standard error.
run_script() {
  local mode=$1 user=${2:-}
  local command=(env -i "PATH=$dir/bin" "QUORVANE_APT_DIR=$dir/apt" "$dir/bin/bash"
                 "$dir/tree/scripts/install-deps.sh" "$mode")
  if [ -n "$user" ]; then
    chown -R "$user" "$dir"
    command=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups "${command[@]}")
  fi
  status=0
  "${command[@]}" > "$dir/stdout" 2> "$dir/stderr" || status=$?
}

# The packages the script asked dpkg-query about, less those the status file has installed.
expected_missing() {
  local p line
  local -A installed=()
  while IFS= read -r line; do
    [[ "$line" == *":install ok installed" ]] && installed[${line%%:*}]=1
  done < "$dir/dpkg-status"
  while read -r p; do
    [ -n "${installed[$p]:-}" ] || echo "$p"
  done < "$dir/asked"
}

# The lines of FILE, sorted, against the expected lines, sorted.
expect_lines() {
  local file=$1 what=$2
  shift 2
  local got expected
  got=$(sort "$file")
  expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
  [ "$got" = "$expected" ] || fail "$what: got [$got], expected [$expected]"
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1; stderr: $(cat "$dir/stderr")"
}

# Through sudo exactly when not root: every apt-get call, and nothing else.
expect_sudo_for_apt() {
  local uid=$1 calls
  calls=$(wc -l < "$dir/apt-calls")
  if [ "$uid" -eq 0 ]; then
    [ ! -s "$dir/sudo-calls" ] || fail "root went through sudo: $(cat "$dir/sudo-calls")"
  else
    [ "$(grep -c 'apt-get' "$dir/sudo-calls")" -eq "$calls" ] && [ "$(wc -l < "$dir/sudo-calls")" -eq "$calls" ] ||
      fail "not every apt-get call, or something else, went through sudo: $(cat "$dir/sudo-calls")"
  fi
}

# Which packages there are is the script's to say: the cases with nothing installed come first,
# and what they asked dpkg-query about is the list of each mode (less Debian's Node.js where the
# machine has its own) that the later cases mark installed.
packages_of() {
  if [ "$2" = yes ]; then grep -vxE 'nodejs|npm' "$work/packages-$1"; else cat "$work/packages-$1"; fi
}
everything_installed() {
  packages_of "$1" yes | sed 's/$/:install ok installed/' > "$dir/dpkg-status"
}

# What is missing is installed, and only that, after one update; with nothing missing apt-get is
# not asked at all. Each case: name, mode, how much dpkg knows, whether Node.js is there.
missing_cases=(
  "nothing-installed test none no"
  "nothing-installed-run run none no"
  "some-installed test some yes"
  "everything-installed test all yes"
)
for row in "${missing_cases[@]}"; do
  read -r name mode known node <<<"$row"
  new_case "$name"
  [ "$node" = yes ] && with_node
  if [ "$known" != none ]; then
    i=0
    while read -r p; do
      # Of "some": installed, removed with its configuration kept (known, not installed), or
      # never heard of.
      case "$known:$((i % 3))" in
        all:*|some:0) echo "$p:install ok installed" ;;
        some:1) echo "$p:deinstall ok config-files" ;;
      esac
      i=$((i + 1))
    done < <(packages_of "$mode" "$node") > "$dir/dpkg-status"
  fi
  run_script "$mode"
  expect_status 0
  [ -s "$dir/asked" ] || fail "dpkg-query was asked about no package"
  mapfile -t missing < <(expected_missing)
  if [ "$known" = all ]; then
    [ "${#missing[@]}" -eq 0 ] || fail "the fixture left packages missing: ${missing[*]}"
    expect_lines "$dir/apt-calls" "apt-get calls"
  else
    [ "${#missing[@]}" -gt 0 ] || fail "the fixture left no package missing"
    [ "$(head -n 1 "$dir/apt-calls")" = update ] || fail "the first apt-get call is not update: $(cat "$dir/apt-calls")"
    expect_lines "$dir/apt-calls" "apt-get calls" update "install -y --no-install-recommends ${missing[*]}"
  fi
  expect_sudo_for_apt "$(id -u)"
  # Debian's Node.js only where the machine has none.
  if [ "$mode" = test ]; then
    if [ "$node" = yes ]; then
      ! grep -qxE 'nodejs|npm' "$dir/asked" || fail "asked for Node.js beside the machine's own"
    else
      [ "$(grep -cxE 'nodejs|npm' "$dir/asked")" -eq 2 ] || fail "Node.js and npm not asked for on a machine without them"
    fi
  fi
  [ "$known" != none ] || cp "$dir/asked" "$work/packages-$mode"
done
case_name=modes
# The suite's packages include the program's.
[ -z "$(comm -23 <(sort "$work/packages-run") <(sort "$work/packages-test"))" ] || fail "run asks for what test does not"
! cmp -s <(sort "$work/packages-run") <(sort "$work/packages-test") || fail "test asks for nothing beyond run"

# A failing apt-get fails the script, and the user sees where; after a failed update nothing is
# installed.
for failing in update install; do
  new_case "apt-get-$failing-fails"
  echo "$failing" > "$dir/apt-fails"
  run_script run
  [ "$status" -ne 0 ] || fail "the script succeeded though apt-get $failing failed"
  grep -q "E: the stand-in's $failing failed" "$dir/stderr" || fail "apt-get's own message is not shown"
  grep -qE "install-deps\.sh: line [0-9]+, in apt_get .*failed with exit status 100" "$dir/stderr" ||
    fail "no message names the failed step: $(cat "$dir/stderr")"
  [ "$failing" = install ] || ! grep -q '^install' "$dir/apt-calls" || fail "installed after a failed update"
done

# Source entries are added beside the binary ones, in the form the system uses, and the lists
# updated for them even when no package is missing; the program alone needs none.
source_cases=(
  "deb822-sources test debian.sources debian-src.sources"
  "one-line-sources test sources.list debian-src.list"
  "run-needs-no-sources run debian.sources -"
)
for row in "${source_cases[@]}"; do
  read -r name mode given added <<<"$row"
  new_case "$name"
  with_node
  rm "$dir/apt/sources.list.d/debian.sources"
  if [ "$given" = debian.sources ]; then
    printf 'Types: deb\nURIs: http://mirror.invalid/debian\nSuites: bookworm\nComponents: main\n' \
      > "$dir/apt/sources.list.d/debian.sources"
    expected_entry='Types: deb-src'
  else
    printf '# the mirror\ndeb http://mirror.invalid/debian bookworm main\n' > "$dir/apt/sources.list"
    expected_entry='deb-src http://mirror.invalid/debian bookworm main'
  fi
  # Everything installed: only the new entries can call for an update.
  everything_installed "$mode"
  run_script "$mode"
  expect_status 0
  if [ "$added" = - ]; then
    [ -z "$(ls "$dir/apt/sources.list.d/" | grep -v '^debian.sources$')" ] || fail "source entries added: $(ls "$dir/apt/sources.list.d/")"
    expect_lines "$dir/apt-calls" "apt-get calls"
  else
    grep -qxF "$expected_entry" "$dir/apt/sources.list.d/$added" 2>/dev/null ||
      fail "no '$expected_entry' in $added: $(cat "$dir/apt/sources.list.d/$added" 2>&1)"
    grep -qx 'URIs: http://mirror.invalid/debian' "$dir/apt/sources.list.d/$added" || [ "$given" != debian.sources ] ||
      fail "the source entry lost its mirror"
    expect_lines "$dir/apt-calls" "apt-get calls" update
    # Once there, they are not added again.
    : > "$dir/apt-calls"
    run_script "$mode"
    expect_status 0
    expect_lines "$dir/apt-calls" "apt-get calls on the second run"
  fi
done

# The page tests' npm packages: installed from the lock file, again only when it has changed.
new_case page-packages
with_node
mkdir -p "$dir/tree/tests/ui"
echo '{"lockfileVersion": 3}' > "$dir/tree/tests/ui/package-lock.json"
everything_installed test
for step in first again changed; do
  [ "$step" = changed ] && echo '{"lockfileVersion": 3, "packages": {}}' > "$dir/tree/tests/ui/package-lock.json"
  run_script test
  expect_status 0
done
expect_lines "$dir/npm-calls" "npm calls" "tree/tests/ui: ci --no-audit --no-fund --loglevel=error" \
  "tree/tests/ui: ci --no-audit --no-fund --loglevel=error"

# An ordinary user goes through sudo for apt-get, and for nothing else.
if [ "$(id -u)" -eq 0 ]; then
  new_case ordinary-user
  run_script run nobody
  expect_status 0
  expect_lines "$dir/apt-calls" "apt-get calls" update "install -y --no-install-recommends $(tr '\n' ' ' < "$dir/asked" | sed 's/ $//')"
  expect_sudo_for_apt "$(id -u nobody)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed checks" >&2
  exit 1
fi
echo "the install script's decisions are as expected"
