#!/usr/bin/env bash
# Installs the Debian packages that Quorvane needs. Safe to run again: what is there is skipped.
# Usage: install-deps.sh [run|test]
#   run   what building and running the program needs
#   test  that, and what the whole test suite needs (the default)
set -euo pipefail
source "$(dirname "$0")/on-error.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/as-root.sh
source "$root/scripts/as-root.sh"
mode=${1:-test}
case "$mode" in run|test) ;; *) echo "usage: $0 [run|test]" >&2; exit 2 ;; esac

packages=(
  # build (the test framework too: the build files look for it)
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  # store
  libsqlite3-dev sqlite3
  # label rendering and logos
  libfreetype-dev libpng-dev libjpeg-dev librsvg2-dev libcairo2-dev zlib1g-dev fonts-liberation2
  # WebP images embedded in SVG logos
  webp-pixbuf-loader
  # printing
  libcups2-dev
  # desktop shell
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libbrotli-dev
)
if [ "$mode" = test ]; then
  packages+=(
    # fuzz targets
    clang-19 libclang-rt-19-dev
    fonts-dejavu-core
    # a test font of the Windows family, made from Liberation Sans at test time
    python3-fonttools
    # the private print server of the printing tests
    cups-daemon cups-client
    # desktop and page tests
    xvfb xauth x11-utils imagemagick libgl1-mesa-dri dbus chromium fonts-noto-cjk
    # the Windows build, its libraries from Debian's sources (scripts/windows-libraries.sh), Wine;
    # patch for our changes to nanosvg
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev tcl patch
    wine wine64
    # the fresh-machine check (scripts/check-fresh-machine.sh)
    debootstrap
  )
  # This machine's Node.js brings its own npm; Debian's npm is only for a machine without one.
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

# The Windows libraries are built from Debian's source packages: the same suites as the binary
# entries, as source entries beside them, in whichever form the system lists them. (The tests of
# this script point it at a folder of their own.)
apt_dir=${QUORVANE_APT_DIR:-/etc/apt}
added_sources=0
if [ "$mode" = test ] &&
   ! grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' "$apt_dir/sources.list" "$apt_dir/sources.list.d/"; then
  if [ -f "$apt_dir/sources.list.d/debian.sources" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$apt_dir/sources.list.d/debian.sources" |
      as_root tee "$apt_dir/sources.list.d/debian-src.sources" >/dev/null
    added_sources=1
  elif grep -qsE '^[[:space:]]*deb[[:space:]]' "$apt_dir/sources.list"; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$apt_dir/sources.list" |
      as_root tee "$apt_dir/sources.list.d/debian-src.list" >/dev/null
    added_sources=1
  fi
fi

# dpkg-query exits 1 when it has never heard of one of the packages: that one is simply missing.
installed=" $({ dpkg-query -W -f='${Package}:${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
  sed -n 's/:install ok installed$//p' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || [ "$added_sources" -eq 1 ]; then
  apt_get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

# Node packages of the page tests, exactly as the lock file records them; installed again only
# when the lock file has changed since.
ui="$root/tests/ui"
if [ "$mode" = test ] && [ -f "$ui/package-lock.json" ]; then
  lock_sum=$(sha256sum "$ui/package-lock.json" | cut -d' ' -f1)
  stamp="$ui/node_modules/.installed-from-lock"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$lock_sum" ]; then
    (cd "$ui" && npm ci --no-audit --no-fund --loglevel=error)
    echo "$lock_sum" > "$stamp"
  fi
fi
