#!/usr/bin/env bash
# Builds littlecms 2 (the version Debian builds the Linux program against) for 64-bit Windows
# from Debian's source, as a static library, into the Qt for Windows cache that
# scripts/build-qt-windows.sh made (run that first), and prints that folder on stdout. The
# program links it in, so no DLL of it ships; its licence text lands in share/doc/lcms2. A
# complete build is reused; a rebuilt Qt cache comes without one, and it is built again (under
# a minute). Progress goes to stderr, the logs to the cache's logs/.
set -euo pipefail
exec 3>&1 1>&2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/debian-source.sh"
prefix="${MIRAMIDO_WIN_CACHE:-/var/cache/miramido/qt-6.4.2-mingw64}"

if [ ! -f "$prefix/.complete" ]; then
    echo "No Qt for Windows in $prefix: run scripts/build-qt-windows.sh first." >&2
    exit 1
fi
# The same version as the host's, whose headers the Linux build uses.
version="$(dpkg-query -W -f='${source:Version}' liblcms2-dev)"
# Only the library: its tools would want libjpeg and libtiff for Windows.
options=(--host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix "--prefix=$prefix"
         --enable-static --disable-shared --without-jpeg --without-tiff --without-zlib)
stamp="lcms2 $version ${options[*]}"

exec 9>"$prefix.lock"
flock -n 9 || { echo "Waiting for another build in $prefix"; flock 9; }
if [ "$(cat "$prefix/.complete-lcms2" 2>/dev/null)" = "$stamp" ]; then
    echo "$prefix" >&3
    exit 0
fi

work="$(mktemp -d "${TMPDIR:-/var/tmp}/miramido-lcms2-win.XXXXXX")"
trap 'rm -rf "$work"' EXIT
src="$(debian_source "$work" "lcms2=$version" "$prefix/logs/lcms2-source.log")"
echo "Building lcms2 $version (log: $prefix/logs/lcms2-build.log)"
if ! { cd "$src" && nice -n 19 ./configure "${options[@]}" &&
       nice -n 19 make -C src -j "$(nproc)" && make -C src install &&
       make -C include install; } >"$prefix/logs/lcms2-build.log" 2>&1; then
    tail -n 40 "$prefix/logs/lcms2-build.log"
    exit 1
fi
install -D -m 644 "$src/COPYING" "$prefix/share/doc/lcms2/COPYING"
echo "$stamp" > "$prefix/.complete-lcms2"
echo "$prefix" >&3
