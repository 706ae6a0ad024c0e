# Sourced by the scripts that build a library for 64-bit Windows from Debian's source, as a
# static library, into the Qt for Windows cache that scripts/build-qt-windows.sh made (run that
# first). Sourcing it sets `prefix`, the cache, and stops the script when the cache holds no Qt.
#
#   windows_library_build LIBRARY STAMP PACKAGE=VERSION
#
# ends the script, the cache printed on fd 3, when LIBRARY (the name of its stamp, logs and
# work folder) in the cache was built as STAMP says (a rebuilt Qt cache comes without it).
# Else it unpacks the source package into `src`, in a work folder that goes with the script,
# and calls the script's `build_library SRC WORK`, which builds and installs it, its output in
# the cache's logs/; a failed build ends the script with the log's end. One build at a time
# per cache: the lock is held until the script ends.
#
#   windows_library_done LIBRARY STAMP
#
# stamps LIBRARY as built and prints the cache on fd 3.
source "$(dirname "${BASH_SOURCE[0]}")/debian-source.sh"

prefix="${MIRAMIDO_WIN_CACHE:-/var/cache/miramido/qt-6.4.2-mingw64}"
if [ ! -f "$prefix/.complete" ]; then
    echo "No Qt for Windows in $prefix: run scripts/build-qt-windows.sh first." >&2
    exit 1
fi

windows_library_build() {
    local library="$1" stamp="$2" package="$3"
    exec 9>"$prefix.lock"
    flock -n 9 || { echo "Waiting for another build in $prefix"; flock 9; }
    if [ "$(cat "$prefix/.complete-$library" 2>/dev/null)" = "$stamp" ]; then
        echo "$prefix" >&3
        exit 0
    fi
    work="$(mktemp -d "${TMPDIR:-/var/tmp}/miramido-$library-win.XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    local log="$prefix/logs/$library-build.log"
    src="$(debian_source "$work" "$package" "$prefix/logs/$library-source.log")"
    echo "Building ${package%%=*} ${package#*=} (log: $log)"
    if ! build_library "$src" "$work" >"$log" 2>&1; then
        tail -n 40 "$log"
        exit 1
    fi
}

windows_library_done() {
    echo "$2" > "$prefix/.complete-$1"
    echo "$prefix" >&3
}
