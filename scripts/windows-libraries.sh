#!/usr/bin/env bash
# Cross-builds the libraries of the Windows build from Debian's own source packages into a
# prefix: SQLite (its amalgamation made natively, then one file cross-compiled), libpng,
# libjpeg-turbo, FreeType and GoogleTest, all static, and nanosvg's two headers (Debian has it only
# inside SDL2_image's source). zlib is Debian's libz-mingw-w64-dev.
# A library is rebuilt only when its source version changes.
# Usage: windows-libraries.sh PREFIX
set -euo pipefail
source "$(dirname "$0")/on-error.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/as-root.sh
source "$root/scripts/as-root.sh"
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${QUORVANE_JOBS:-4}
sources="$prefix/sources"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
mkdir -p "$sources" "$prefix/stamps" "$prefix/lib/pkgconfig" "$prefix/include"

# A source entry added since the last update has no index yet.
if [ -z "$(apt-cache showsrc sqlite3 2>/dev/null)" ]; then
  apt_get update >/dev/null
fi

# The versions the source lists offer, newest first.
source_versions() {
  apt-cache showsrc "$1" | sed -n 's/^Version: //p' | sort -V -r -u
}

# Unpacks the newest source package that can be fetched, once per version, and prints its
# version and folder. A list may name a version whose files the mirror no longer has.
unpack() {
  local package=$1 version folder
  for version in $(source_versions "$package"); do
    folder="$sources/$package-$version"
    if [ ! -d "$folder" ]; then
      rm -rf "$folder.tmp" && mkdir -p "$folder.tmp"
      if ! (cd "$folder.tmp" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
        rm -rf "$folder.tmp"
        continue
      fi
      mv "$(find "$folder.tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$folder"
      rm -rf "$folder.tmp"
    fi
    echo "$version $folder"
    return 0
  done
  echo "no source package $package could be fetched: is the deb-src entry there (scripts/install-deps.sh)?" >&2
  return 1
}

cmake_library() {
  local name=$1 folder=$2
  shift 2
  rm -rf "$prefix/work/$name"
  cmake -S "$folder" -B "$prefix/work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUORVANE_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$prefix/work/$name" -j "$jobs" >/dev/null
  cmake --install "$prefix/work/$name" >/dev/null
}

build_sqlite() {
  local folder=$1 native="$prefix/work/sqlite-native"
  rm -rf "$native" && mkdir -p "$native"
  (cd "$native" && "$folder/configure" --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c >/dev/null)
  x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -c "$native/sqlite3.c" -o "$native/sqlite3.o"
  rm -f "$prefix/lib/libsqlite3.a"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" "$native/sqlite3.o"
  cp "$native/sqlite3.h" "$native/sqlite3ext.h" "$prefix/include/"
  local version
  version=$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$native/sqlite3.h")
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
PC
}

build_libpng() {
  cmake_library libpng "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON
}

build_libjpeg() {
  cmake_library libjpeg-turbo "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
}

build_freetype() {
  cmake_library freetype "$1" -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_googletest() {
  cmake_library googletest "$1" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# The SVG renderer includes the library whole, parser and rasteriser, into one file of its own.
build_nanosvg() {
  rm -rf "$prefix/include/nanosvg" && mkdir -p "$prefix/include/nanosvg"
  cp "$1/nanosvg.h" "$1/nanosvgrast.h" "$prefix/include/nanosvg/"
}

# Order matters: libpng and FreeType find zlib and libpng in the prefix.
for entry in sqlite3:build_sqlite libpng1.6:build_libpng libjpeg-turbo:build_libjpeg \
             freetype:build_freetype googletest:build_googletest libsdl2-image:build_nanosvg; do
  package=${entry%%:*}
  build=${entry#*:}
  unpacked=$(unpack "$package")
  read -r version folder <<<"$unpacked"
  stamp="$prefix/stamps/$package"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    continue
  fi
  echo "-- building $package $version for Windows"
  "$build" "$folder"
  echo "$version" >"$stamp"
done
