#!/bin/sh
# stormlib-windows.sh BUILD_DIR [JOBS]
#
# StormLib for the Windows programs: its source from Debian's own source
# package (apt-get source stormlib, with deb-src lines added for Debian's
# archive when there are none), cross-built with mingw-w64 into
# BUILD_DIR/stormlib (lib/libstorm.a, include/). Built with UNICODE, so that
# it opens archives by their UTF-16 names. Nothing of it is kept in the
# repository.
set -eu

build=$1
jobs=${2:--j2}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$build/stormlib
source=$build/stormlib-source

[ -f "$prefix/lib/libstorm.a" ] && [ -f "$prefix/include/StormLib.h" ] && exit 0

# Debian's source entries beside each of its archives the system takes
# packages from, in files of their own.
add_source_entries() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "apt-get source needs deb-src entries in the APT sources: add them as root, or run make as root." >&2
    exit 1
  fi
  sources=/etc/apt/sources.list.d/torvane-deb-src.sources
  list=/etc/apt/sources.list.d/torvane-deb-src.list
  echo "Adding deb-src entries for Debian's archives: $sources, $list"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && [ "$file" != "$sources" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)URIs:[^\n]*debian/ { gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$file"
  done > "$sources"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && [ "$file" != "$list" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]].*debian.*\)/deb-src\1/p' "$file"
  done > "$list"
  [ -s "$sources" ] || rm "$sources"
  [ -s "$list" ] || rm "$list"
  apt-get update
}

if ! ls -d "$source"/stormlib-*/src >/dev/null 2>&1; then
  apt-get source --print-uris stormlib >/dev/null 2>&1 || add_source_entries
  rm -rf "$source"
  mkdir -p "$source"
  (cd "$source" && apt-get source stormlib)
fi

# Its own warnings are no concern of this build.
flags="-DUNICODE -D_UNICODE -w"
cmake -S "$(ls -d "$source"/stormlib-*/ | head -n 1)" -B "$build/stormlib-build" \
  -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$build/stormlib-build" $jobs
cmake --install "$build/stormlib-build"
