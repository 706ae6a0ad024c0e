#!/usr/bin/env bash
# Builds libjpeg (libjpeg-turbo, the version Debian builds the Linux program against) for
# 64-bit Windows from Debian's source, as a static library, into the Qt for Windows cache that
# scripts/build-qt-windows.sh made (run that first), and prints that folder on stdout. The
# program links it in, so no DLL of it ships; its licence texts land in share/doc/libjpeg-turbo.
# A complete build is reused; a rebuilt Qt cache comes without one, and it is built again (about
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
version="$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)"
# The host's library without SIMD code (no nasm): the program decodes only the rare photo
# that lacks its end marker with it, at an eighth of its size.
options=(-DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
         -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF
         -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF)
stamp="libjpeg-turbo $version ${options[*]}"

exec 9>"$prefix.lock"
flock -n 9 || { echo "Waiting for another build in $prefix"; flock 9; }
if [ "$(cat "$prefix/.complete-libjpeg" 2>/dev/null)" = "$stamp" ]; then
    echo "$prefix" >&3
    exit 0
fi

work="$(mktemp -d "${TMPDIR:-/var/tmp}/miramido-jpeg-win.XXXXXX")"
trap 'rm -rf "$work"' EXIT
src="$(debian_source "$work" "libjpeg-turbo=$version" "$prefix/logs/libjpeg-source.log")"
echo "Building libjpeg-turbo $version (log: $prefix/logs/libjpeg-build.log)"
if ! { nice -n 19 cmake -S "$src" -B "$work/build" -G Ninja "${options[@]}" &&
       nice -n 19 cmake --build "$work/build" --parallel "$(nproc)" &&
       cmake --install "$work/build"; } >"$prefix/logs/libjpeg-build.log" 2>&1; then
    tail -n 40 "$prefix/logs/libjpeg-build.log"
    exit 1
fi
# Its command-line tools are of no use here.
rm -f "$prefix"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom}.exe
echo "$stamp" > "$prefix/.complete-libjpeg"
echo "$prefix" >&3
