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
source "$here/scripts/windows-library.sh"

# The same version as the host's, whose headers the Linux build uses.
version="$(dpkg-query -W -f='${source:Version}' liblcms2-dev)"
# Only the library: its tools would want libjpeg and libtiff for Windows.
options=(--host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix "--prefix=$prefix"
         --enable-static --disable-shared --without-jpeg --without-tiff --without-zlib)
stamp="lcms2 $version ${options[*]}"

build_library() {
    local src="$1"
    cd "$src" && nice -n 19 ./configure "${options[@]}" &&
        nice -n 19 make -C src -j "$(nproc)" && make -C src install && make -C include install
}
windows_library_build lcms2 "$stamp" "lcms2=$version"
install -D -m 644 "$src/COPYING" "$prefix/share/doc/lcms2/COPYING"
windows_library_done lcms2 "$stamp"
