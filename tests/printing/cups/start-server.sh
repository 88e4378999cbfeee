#!/usr/bin/env bash
# Starts a private CUPS scheduler in DIR for the printing tests and adds its queues:
#   Quorvane_Label  203 dpi label PPD, 2 x 1 in default media (the default destination)
#   Quorvane_Raw    raw queue (reports no resolution)
#   Quorvane_<FF>   a raw queue whose name is not valid UTF-8 (the byte 0xFF), which CUPS accepts
#   Quorvane_PostScript  the label PPD for PostScript documents, which Wine's driver prints
# and the instance Quorvane_Label/Copy.
# All print through a capture backend into DIR/out. Clients need
# CUPS_SERVER=DIR/cups.sock and CUPS_SERVERROOT=DIR/etc. stop-server.sh DIR stops it again.
# The scheduler ends by itself after QUORVANE_CUPS_LIFETIME seconds (default 3600) at the latest.
set -euo pipefail

if [ "$#" -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
lifetime=${QUORVANE_CUPS_LIFETIME:-3600}

case "$dir" in
  /*) ;;
  *) echo "DIR must be absolute: $dir" >&2; exit 2 ;;
esac
if [ "${#dir}" -gt 90 ]; then
  echo "DIR is too long for a local socket path: $dir" >&2
  exit 2
fi
for tool in /usr/sbin/cupsd lpadmin lpstat timeout setsid; do
  command -v "$tool" >/dev/null 2>&1 || { echo "missing $tool (install cups-daemon cups-client)" >&2; exit 1; }
done

# A scheduler left over from an interrupted run goes first.
"$here/stop-server.sh" "$dir"

mkdir -p "$dir"
chmod 0700 "$dir"
mkdir -p "$dir/etc/ppd" "$dir/state" "$dir/cache" "$dir/spool/tmp" "$dir/log" "$dir/doc" \
  "$dir/out" "$dir/lib/cups/backend" "$dir/lib/cups/daemon" "$dir/lib/cups/filter"

# A copy, so that no security profile written for the system's scheduler path applies to it.
cp /usr/sbin/cupsd "$dir/cupsd"
sed "s|@DIR@|$dir|g" "$here/cupsd.conf.in" > "$dir/etc/cupsd.conf"
sed "s|@DIR@|$dir|g" "$here/cups-files.conf.in" > "$dir/etc/cups-files.conf"
# The scheduler runs a backend as root only when nobody else may touch it; anything looser
# makes it refuse the backend and the job hangs.
install -m 0700 "$here/capture-backend" "$dir/lib/cups/backend/capture"
chown root:root "$dir/lib/cups/backend/capture" 2>/dev/null || true
cp /usr/lib/cups/daemon/cups-exec "$dir/lib/cups/daemon/cups-exec"
chmod 0755 "$dir/lib/cups/daemon/cups-exec"

setsid timeout --kill-after=10 "$lifetime" "$dir/cupsd" -f -c "$dir/etc/cupsd.conf" \
  -s "$dir/etc/cups-files.conf" > "$dir/log/cupsd.out" 2>&1 < /dev/null &
echo "$!" > "$dir/cupsd.pid"

until=$((SECONDS + 60))
while [ "$SECONDS" -le "$until" ]; do
  [ -S "$dir/cups.sock" ] && break
  if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
    echo "cupsd did not start:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    exit 1
  fi
  sleep 0.1
done
if [ ! -S "$dir/cups.sock" ]; then
  echo "cupsd did not open $dir/cups.sock within 60 s" >&2
  "$here/stop-server.sh" "$dir"
  exit 1
fi

export CUPS_SERVER="$dir/cups.sock" CUPS_SERVERROOT="$dir/etc"
fail() {
  echo "$1" >&2
  cat "$dir/log/error_log" >&2 2>/dev/null || true
  "$here/stop-server.sh" "$dir"
  exit 1
}
# lpadmin warns that drivers and raw queues are deprecated; the queues work all the same.
timeout 30 lpadmin -p Quorvane_Label -E -v "capture:$dir/out" -P "$here/label-printer.ppd" \
  -o printer-error-policy=abort-job > "$dir/log/lpadmin.out" 2>&1 || fail "lpadmin Quorvane_Label failed"
timeout 30 lpadmin -p Quorvane_Raw -E -v "capture:$dir/out" \
  -o printer-error-policy=abort-job >> "$dir/log/lpadmin.out" 2>&1 || fail "lpadmin Quorvane_Raw failed"
timeout 30 lpadmin -p $'Quorvane_\xff' -E -v "capture:$dir/out" \
  -o printer-error-policy=abort-job >> "$dir/log/lpadmin.out" 2>&1 || fail "lpadmin Quorvane_<FF> failed"
timeout 30 lpadmin -p Quorvane_PostScript -E -v "capture:$dir/out" -P "$here/postscript-label-printer.ppd" \
  -o printer-error-policy=abort-job >> "$dir/log/lpadmin.out" 2>&1 || fail "lpadmin Quorvane_PostScript failed"
# Instances live in the clients' options file, read from CUPS_SERVERROOT; a file without a
# Default line would hide the scheduler's default.
printf 'Default Quorvane_Label\nDest Quorvane_Label/Copy\n' > "$dir/etc/lpoptions"
chmod 0644 "$dir/etc/lpoptions"
timeout 30 lpadmin -d Quorvane_Label >> "$dir/log/lpadmin.out" 2>&1 || fail "lpadmin -d failed"
timeout 30 lpstat -p Quorvane_Label Quorvane_Raw Quorvane_PostScript > /dev/null 2>&1 || fail "the queues are not there"
echo "private CUPS scheduler running in $dir"
