#!/usr/bin/env bash
# Makes the Windows release: build-win/miramido-win64/ (the program, the Qt DLLs
# and plugins it needs, the mingw runtime, the window's font, def_list.txt, the
# manual, the licences), build-win/miramido-win64.zip and the installer
# build-win/miramido-win64-setup.exe, and prints the three paths.
# Installs what is missing, builds Qt for Windows into its cache when the cache
# is missing (scripts/build-qt-windows.sh: about 25 minutes on 2 cores, once),
# and cross-builds the program into build-win/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" windows
"$here/scripts/build-windows.sh" --target windows_installer >&2
echo "$here/build-win/miramido-win64"
echo "$here/build-win/miramido-win64.zip"
echo "$here/build-win/miramido-win64-setup.exe"
