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
source "$here/scripts/windows-library.sh"

# The same version as the host's, whose headers the Linux build uses.
version="$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)"
# The host's library without SIMD code (no nasm): the program decodes only the rare photo
# that lacks its end marker with it, at an eighth of its size.
options=(-DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
         -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF
         -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF)
stamp="libjpeg-turbo $version ${options[*]}"

build_library() {
    local src="$1" work="$2"
    nice -n 19 cmake -S "$src" -B "$work/build" -G Ninja "${options[@]}" &&
        nice -n 19 cmake --build "$work/build" --parallel "$(nproc)" &&
        cmake --install "$work/build"
}
windows_library_build libjpeg "$stamp" "libjpeg-turbo=$version"
# Its command-line tools are of no use here.
rm -f "$prefix"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom}.exe
windows_library_done libjpeg "$stamp"
