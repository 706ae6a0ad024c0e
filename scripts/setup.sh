#!/usr/bin/env bash
# Installs the Debian packages that are missing for: program | test | bench | windows.
set -euo pipefail
what="${1:-program}"

# dpkg-dev (dpkg-shlibdeps) and file: cpack's Debian package.
packages=(cmake ninja-build g++ qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-ipafont-gothic
          libjpeg-dev liblcms2-dev libxcb1-dev pkgconf dpkg-dev file)
case "$what" in
    test)
        packages+=(libgtest-dev libgmock-dev xvfb xauth xdotool imagemagick
                   python3 python3-pyatspi at-spi2-core dbus
                   clang libclang-rt-14-dev llvm
                   lintian desktop-file-utils appstream man-db exfat-fuse exfatprogs
                   libimage-exiftool-perl libjpeg-turbo-progs
                   colord-data libgs-common) ;;
    bench)
        packages+=(libbenchmark-dev libimage-exiftool-perl colord-data) ;;
    windows)
        # The cross build for Windows (scripts/build-qt-windows.sh adds what building
        # Qt needs), its tests under wine (GoogleTest built from Debian's sources)
        # and the Windows program's session in a virtual display; the installer
        # (makensis; the window's font it brings, fonts-ipafont-gothic, is above).
        packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest xvfb xauth xdotool xclip
                   python3 nsis) ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
