#!/usr/bin/env bash
# A real Chromium with a user profile finds the host that "quorvane --register-host" registered,
# starts it for an extension and gets its answer. The build allows only its own extension
# identities, so the test extension's origin (its identity follows from the key in its manifest)
# is added to the written manifest; everything else is as registration left it.
# Usage: finds_host.sh EXECUTABLE
set -uo pipefail
executable=$1
here=$(cd "$(dirname "$0")" && pwd)
test_origin="chrome-extension://npcmhdgbopnldmgmocnbkeplnpnmfcll/"
work=$(mktemp -d /tmp/quorvane-chromium-XXXXXX)
browser=""
trap '[ -n "$browser" ] && kill "$browser" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
# Chromium keeps its singleton socket in a folder of its own under TMPDIR and leaves it behind
# when it is killed; inside $work it goes with the rest.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
unset DISPLAY WAYLAND_DISPLAY

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/browser.log" ] && grep -i "native\|QUORVANE" "$work/browser.log" >&2
  exit 1
}

"$executable" --register-host || fail "registration failed"
manifest="$XDG_DATA_HOME/Quorvane/com.quorvane.host.json"
link="$XDG_CONFIG_HOME/chromium/NativeMessagingHosts/com.quorvane.host.json"
[ "$(readlink "$link")" = "$manifest" ] || fail "Chromium's host file does not lead to the manifest"
sed -i "s|\"allowed_origins\": \[|\"allowed_origins\": [\n    \"$test_origin\",|" "$manifest"

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless=new "${sandbox[@]}" --disable-gpu --no-first-run --enable-logging=stderr --v=0 \
  --user-data-dir="$XDG_CONFIG_HOME/chromium" --load-extension="$here/extension" \
  --disable-extensions-except="$here/extension" about:blank >"$work/browser.log" 2>&1 &
browser=$!

answer=""
until=$((SECONDS + 300))
while [ "$SECONDS" -le "$until" ]; do
  answer=$(grep -o 'QUORVANE-HOST-CHECK [^"]*\({[^}]*}\)\?' "$work/browser.log" | head -1)
  [ -n "$answer" ] && break
  kill -0 "$browser" 2>/dev/null || break
  sleep 0.1
done
expected='QUORVANE-HOST-CHECK {"ok":true,"status":"ready","configured":false}'
[ -n "$answer" ] || fail "the extension logged no answer"
[ "$answer" = "$expected" ] || fail "answer: $answer"
[ -f "$XDG_DATA_HOME/Quorvane/Quorvane/data/quorvane.sqlite3" ] || fail "the host did not open its store"
echo "chromium host check: 1 passed, 0 failed"
