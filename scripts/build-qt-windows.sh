#!/usr/bin/env bash
# Builds Qt 6.4.2 for 64-bit Windows (mingw-w64, Qt as DLLs) from Debian's qt6-base source
# into a cache folder outside the checkout, and prints that folder on stdout.
# A complete cache is reused; a missing or half-built one is built again (about 25 minutes
# on 2 cores). Progress and the configure summary go to stderr and to the cache's logs/.
set -euo pipefail
exec 3>&1 1>&2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/debian-source.sh"
prefix="${MIRAMIDO_WIN_CACHE:-/var/cache/miramido/qt-6.4.2-mingw64}"

packages=(cmake ninja-build qt6-base-dev g++-mingw-w64-x86-64-posix dpkg-dev xz-utils)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
fi

# moc, rcc and uic come from the host's Qt, so the libraries are built from the very same
# Debian version; the stamp names it, and a host Qt update makes the cache stale.
version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
case "$version" in
    6.4.2+*) ;;
    *) echo "The host has Qt $version; this script builds 6.4.2 only." >&2; exit 1 ;;
esac

options=(
    -prefix "$prefix" -qt-host-path /usr -xplatform win32-g++ -release -shared
    -nomake examples -nomake tests
    # Only Core, Gui and Widgets with the image formats, bundled. The window tests, the one
    # user of Qt Test, run on Linux only.
    -no-dbus -no-opengl -no-feature-vulkan -no-feature-network -no-feature-sql -no-feature-xml
    -no-feature-printsupport -no-feature-concurrent -no-feature-androiddeployqt
    -no-feature-testlib
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -no-feature-zstd -no-icu
    # The windows platform draws text with its own font engine; FreeType would only serve the
    # offscreen platform, which no Windows test uses.
    -no-freetype
    # Widgets, styles and text formats the program never shows, each a few files less to
    # build on CI's fresh machines.
    -no-feature-mdiarea -no-feature-calendarwidget -no-feature-dial -no-feature-lcdnumber
    -no-feature-splashscreen -no-feature-toolbox -no-feature-undoview -no-feature-undogroup
    -no-feature-undocommand -no-feature-wizard -no-feature-fontcombobox -no-feature-fontdialog
    -no-feature-colordialog -no-feature-columnview -no-feature-keysequenceedit -no-feature-movie
    -no-feature-graphicsview -no-feature-graphicseffect -no-feature-gestures
    -no-feature-treewidget -no-feature-tablewidget -no-feature-listwidget -no-feature-textbrowser
    -no-feature-style-stylesheet -no-feature-style-fusion
    -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
    # Debian's source has no wintab headers. Without Direct2D, Qt does not build the
    # DirectWrite 3 font database that the windows plugin would still ask for.
    -no-feature-tabletevent -no-feature-direct2d -no-feature-directwrite3
    # /usr/lib/cmake exists, so Qt would guess the wrong folder for the host's packages.
    -- -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake"
       -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)
configure_line="configure ${options[*]}"

# One build at a time per cache folder, whichever checkout asks.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock -n 9 || { echo "Waiting for another build of $prefix"; flock 9; }
# The cache counts as built when it is complete for this Qt version and was configured with
# these very options: a changed option list builds it again.
if [ "$(cat "$prefix/.complete" 2>/dev/null)" = "$version" ] &&
   [ "$(cat "$prefix/logs/configure-line.txt" 2>/dev/null)" = "$configure_line" ]; then
    echo "$prefix" >&3
    exit 0
fi
# It is about to be emptied: refuse a folder that this script did not make.
if [ -n "$(ls -A "$prefix" 2>/dev/null)" ] && [ ! -d "$prefix/logs" ]; then
    echo "$prefix is not a Qt build cache; set MIRAMIDO_WIN_CACHE to another folder." >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/var/tmp}/miramido-qt-win.XXXXXX")"
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix/logs"
# Qt's installed qt.toolchain.cmake names the file it was built with: keep a copy beside it.
cp "$here/cmake/mingw-w64.cmake" "$prefix/"

src="$(debian_source "$work" "qt6-base=$version" "$prefix/logs/source.log")"

echo "$configure_line" | tee "$prefix/logs/configure-line.txt"
mkdir "$work/build"
cd "$work/build"
# Low priority: the build takes the machine's cores for a long while.
if ! nice -n 19 "$src/configure" "${options[@]}" >"$prefix/logs/configure.log" 2>&1; then
    tail -n 40 "$prefix/logs/configure.log"; exit 1
fi
cp config.summary "$prefix/logs/"
cat config.summary
echo "Building (log: $prefix/logs/build.log)"
if ! nice -n 19 cmake --build . --parallel "$(nproc)" >"$prefix/logs/build.log" 2>&1; then
    grep -m 20 -B 2 -A 10 "error" "$prefix/logs/build.log" || tail -n 40 "$prefix/logs/build.log"
    exit 1
fi
cmake --install . --strip >"$prefix/logs/install.log" 2>&1

# The mingw runtime DLLs every program needs beside it, next to Qt's own
# (stripped: Debian's libstdc++-6.dll carries 22 MB of symbols).
for dll in libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll; do
    cp "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")" "$prefix/bin/"
    x86_64-w64-mingw32-strip --strip-unneeded "$prefix/bin/$dll"
done
echo "$version" > "$prefix/.complete"
echo "Qt for Windows built in $((SECONDS / 60)) min $((SECONDS % 60)) s"
echo "$prefix" >&3
