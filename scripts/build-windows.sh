#!/usr/bin/env bash
# Cross-builds the program and its album and platform tests for 64-bit Windows
# into build-win/ (extra arguments go to cmake's build step). Qt, libjpeg and
# littlecms for Windows come from their cache folder, built first when it is
# missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
qt="$("$here/scripts/build-qt-windows.sh")"
"$here/scripts/build-jpeg-windows.sh" >/dev/null
"$here/scripts/build-lcms2-windows.sh" >/dev/null
# Line tables only: the release folder's program is stripped, and a test's
# backtrace under wine needs no more. Full debugging information makes mingw's
# compiles take 60% longer.
cmake -S "$here" -B "$here/build-win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DMIRAMIDO_QT_WINDOWS="$qt" \
      -DMIRAMIDO_LINUX_PROGRAM="$here/build/miramido" >/dev/null
nice cmake --build "$here/build-win" -j "$(nproc)" "$@"
