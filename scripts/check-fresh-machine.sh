#!/usr/bin/env bash
# Makes a minimal Debian 12 that has never seen Quorvane (debootstrap's minbase, from the mirror
# this machine's apt uses), clones this repository's committed HEAD into it and runs the README's
# run command there, as root, with one get_status request on standard input: it must set up that
# machine, build the program and start a host that answers. Everything lives in build-fresh/,
# which is unmounted and removed at the end, whatever happens; nothing is removed through a mount.
set -euo pipefail
source "$(dirname "$0")/on-error.sh"
root=$(cd "$(dirname "$0")/.." && pwd -P)
folder="$root/build-fresh"
machine="$folder/debian"
# A hang guard only: the whole check takes minutes.
run_limit=${QUORVANE_FRESH_LIMIT:-3600}
request='{"type":"get_status","version":1}'
# What a host on a data folder it has never used answers.
expected_reply='{"ok":true,"status":"ready","configured":false}'

# The mirror of the first binary entry for bookworm, in either form apt reads.
mirror() {
  {
    awk 'BEGIN { RS = "" }
      {
        types = suites = uris = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^Types:/) types = " " substr(lines[i], 7) " "
          if (lines[i] ~ /^Suites:/) suites = " " substr(lines[i], 8) " "
          if (lines[i] ~ /^URIs:/) uris = substr(lines[i], 6)
        }
        gsub(/\t/, " ", types); gsub(/\t/, " ", suites)
        if (types ~ / deb / && suites ~ / bookworm / && split(uris, u, " ") > 0) { print u[1]; exit }
      }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true
    awk '$1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) == "bookworm") { print $i; exit }
      }' /etc/apt/sources.list 2>/dev/null || true
  } | head -n 1
}

# Mount points at or below the folder, the last mounted first.
mounts_below() {
  local point lines=()
  while read -r _ _ _ _ point _; do
    printf -v point '%b' "$point"
    [[ "$point" == "$folder" || "$point" == "$folder"/* ]] && lines+=("$point")
  done < /proc/self/mountinfo
  local i
  for ((i = ${#lines[@]} - 1; i >= 0; i--)); do echo "${lines[i]}"; done
}

# Ends what still runs inside the machine (ours: nothing else has that root), unmounts everything
# below the folder and only then removes it, staying on its file system. Also run at the start,
# for what a killed run left behind.
clean_up() {
  local proc pass point left
  [ -d "$folder" ] || return 0
  [ -z "$step_group" ] || kill -KILL -- "-$step_group" 2>/dev/null || true
  for proc in /proc/[0-9]*; do
    if [ "$proc/root" -ef "$machine" ]; then
      kill -KILL "${proc#/proc/}" 2>/dev/null || true
    fi
  done
  for pass in 1 2 3; do
    left=$(mounts_below)
    [ -n "$left" ] || break
    while read -r point; do
      # A process just killed may still hold it for a moment: then it is detached at once and
      # goes when the last user does.
      umount "$point" 2>/dev/null || umount --lazy "$point" 2>/dev/null || true
    done <<<"$left"
  done
  left=$(mounts_below)
  if [ -n "$left" ]; then
    echo "check-fresh-machine: still mounted below $folder, so it is not removed:" >&2
    echo "$left" >&2
    return 1
  fi
  local start=$SECONDS
  rm -rf --one-file-system "$folder"
  [ "$removing" -eq 0 ] || echo "-- fresh machine: removing it took $((SECONDS - start)) s"
}

# Runs a step in a process group of its own and waits for it, so that a signal is handled at once
# rather than when the step ends, and the step can be ended whole; prints its time.
step_group=""
step() {
  local name=$1 start=$SECONDS status=0
  shift
  set -m
  "$@" &
  step_group=$!
  set +m
  wait "$step_group" || status=$?
  step_group=""
  [ "$status" -ne 0 ] || echo "-- fresh machine: $name took $((SECONDS - start)) s"
  return "$status"
}

# Standard output and error of a step go to a log; when it fails, the log's end is shown.
logged() {
  local log="$folder/$1.log" status=0
  shift
  "$@" > "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "check-fresh-machine: '$*' failed with exit status $status; the end of its output:" >&2
    tail -n 60 "$log" >&2
  fi
  return "$status"
}

make_machine() {
  local from=$1 extra=()
  # apt reads https mirrors itself, but needs the certificates for them.
  [[ "$from" == https:* ]] && extra=(--include=ca-certificates)
  logged debootstrap debootstrap --variant=minbase "${extra[@]}" bookworm "$machine" "$from"
  # Name resolution as on this machine, for apt to reach the mirror.
  cp --remove-destination -L /etc/resolv.conf "$machine/etc/resolv.conf"
}

# Only what is committed: a clone, not a copy of the work tree.
clone_head() {
  git clone --quiet --no-hardlinks -c advice.detachedHead=false "$root" "$machine/root/quorvane"
  local want got
  want=$(git -C "$root" rev-parse HEAD)
  got=$(git -C "$machine/root/quorvane" rev-parse HEAD)
  if [ "$want" != "$got" ]; then
    echo "check-fresh-machine: the clone is at $got, not at HEAD $want" >&2
    return 1
  fi
}

# What apt, the compilers and the host use of a running system.
mount_system() {
  mount -t proc proc "$machine/proc"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$machine/dev/pts"
  mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$machine/dev/shm"
}

# The README's run command, as root on that machine, with the environment of a fresh login.
run_command() {
  local length=${#request}
  printf "\\x$(printf %02x $((length & 255)))\\x$(printf %02x $((length >> 8 & 255)))\\x00\\x00%s" \
    "$request" > "$folder/request"
  local status=0
  timeout --kill-after=60 "$run_limit" chroot "$machine" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/quorvane && bash scripts/run.sh --native-host' \
    < "$folder/request" > "$folder/run.out" 2> "$folder/run.err" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "check-fresh-machine: the run command ended with exit status $status; the end of its output:" >&2
    tail -n 40 "$folder/run.out" >&2
    echo "... and of its standard error:" >&2
    tail -n 40 "$folder/run.err" >&2
    return 1
  fi
}

# The reply is the frame at the very end of standard output, after what setting up and building
# printed: a 4-byte little-endian length that matches the bytes after it.
check_reply() {
  local out="$folder/run.out" bytes n length i reply=""
  mapfile -t bytes < <(tail -c 65540 "$out" | od -An -tu1 -v | tr -s ' ' '\n' | sed '/^$/d')
  n=${#bytes[@]}
  for ((length = 1; length <= n - 4; length++)); do
    i=$((n - 4 - length))
    if [ $((bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | bytes[i + 3] << 24)) -eq "$length" ]; then
      reply=$(tail -c "$length" "$out")
      break
    fi
  done
  if [ "$reply" != "$expected_reply" ]; then
    echo "check-fresh-machine: expected the framed reply $expected_reply at the end of the output; it ends with:" >&2
    tail -c 300 "$out" | od -c | tail -n 12 >&2
    return 1
  fi
  echo "-- fresh machine: the host answered get_status with $reply"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "check-fresh-machine: debootstrap, chroot and the mounts need root" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  echo "check-fresh-machine: debootstrap is missing (bash scripts/install-deps.sh test)" >&2
  exit 1
fi
from=$(mirror)
if [ -z "$from" ]; then
  echo "check-fresh-machine: apt's sources list no Debian 12 (bookworm) mirror" >&2
  exit 1
fi

removing=0
trap 'clean_up || exit 1' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
clean_up
removing=1
mkdir -p "$folder"
step "a minimal Debian 12 from $from" make_machine "$from"
step "cloning HEAD into it" clone_head
mount_system
step "the run command (set up, build, answer)" run_command
check_reply
