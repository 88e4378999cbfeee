#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quorvane needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  clang-19 libclang-rt-19-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  # store
  libsqlite3-dev sqlite3
  # label rendering and logos
  libfreetype-dev libpng-dev libjpeg-dev librsvg2-dev libcairo2-dev zlib1g-dev fonts-liberation2 fonts-dejavu-core
  # a test font of the Windows family, made from Liberation Sans at test time
  python3-fonttools
  # WebP images embedded in SVG logos
  webp-pixbuf-loader
  # printing
  cups-daemon cups-client libcups2-dev
  # desktop shell
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libbrotli-dev
  # desktop and page tests
  xvfb xauth x11-utils imagemagick libgl1-mesa-dri dbus chromium fonts-noto-cjk
  # the Windows build, its libraries from Debian's sources (scripts/windows-libraries.sh), Wine; patch for our changes to nanosvg
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev tcl patch
  wine wine64
)
# This machine's Node.js brings its own npm; Debian's npm is only for a machine without one.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
# Other installs may run at the same time: wait for the package lock instead of failing.
apt=(apt-get -o DPkg::Lock::Timeout=600)

# The Windows libraries are built from Debian's source packages: the same suites as the binary
# entries, as source entries beside them.
source_list=/etc/apt/sources.list.d/debian-src.sources
added_sources=0
if [ ! -f "$source_list" ] && [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
    "${sudo[@]}" tee "$source_list" >/dev/null
  added_sources=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || [ "$added_sources" -eq 1 ]; then
  "${sudo[@]}" "${apt[@]}" update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi

# Node packages of the page tests, exactly as the lock file records them.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$root/tests/ui/package-lock.json" ]; then
  (cd "$root/tests/ui" && npm ci --no-audit --no-fund --loglevel=error)
fi
