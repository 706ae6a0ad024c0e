#!/usr/bin/env bash
# Makes the Windows release: build-win/miramido-win64/ (the program, the Qt DLLs
# and plugins it needs, the mingw runtime, def_list.txt, the manual, the
# licences) and build-win/miramido-win64.zip, and prints the folder's path.
# Installs what is missing, builds Qt for Windows into its cache when the cache
# is missing (scripts/build-qt-windows.sh: about 25 minutes on 2 cores, once),
# and cross-builds the program into build-win/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" windows
"$here/scripts/build-windows.sh" --target windows_release >&2
echo "$here/build-win/miramido-win64"
