#!/usr/bin/env bash
# Fetches the public test photos that Debian's source packages of three JPEG tools carry (real
# cameras' files, Photoshop's, files that once crashed a metadata reader, 12-bit and
# arithmetic-coded ones) into a cache folder outside the checkout, one subfolder per package,
# and prints that folder on stdout. Only the JPEG files are kept: every file that starts with
# FF D8, whatever its name, in the folders it had in the package. A complete cache is reused; a
# missing, half-made or stale one is made again (a minute or two). Progress goes to stderr, the
# logs to the cache's logs/.
set -euo pipefail
exec 3>&1 1>&2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/debian-source.sh"
cache="${MIRAMIDO_PHOTO_CACHE:-/var/cache/miramido/test-photos}"

# The versions: those of the tools the photos' test runs (exiftool, djpeg), and bookworm's exiv2.
installed_version() {
    dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null ||
        { echo "$1 is not installed: run scripts/setup.sh test" >&2; return 1; }
}
archive_version() {
    local version
    version="$(apt-cache policy "$1" | sed -n 's/^ *Candidate: //p')"
    if [ -z "$version" ] || [ "$version" = "(none)" ]; then
        echo "The archive offers no $1: run apt-get update" >&2
        return 1
    fi
    echo "$version"
}
exiftool_version="$(installed_version libimage-exiftool-perl)"
exiv2_version="$(archive_version exiv2)"
libjpeg_version="$(installed_version libjpeg-turbo-progs)"
# Subfolder, source package and its version.
sources=(
    "exiftool libimage-exiftool-perl $exiftool_version"
    "exiv2 exiv2 $exiv2_version"
    "libjpeg-turbo libjpeg-turbo $libjpeg_version"
)
stamp="$(printf '%s\n' "${sources[@]}")"

# One fetch at a time per cache folder, whichever checkout or test run asks.
mkdir -p "$(dirname "$cache")"
exec 9>"$cache.lock"
flock -n 9 || { echo "Waiting for another fetch into $cache"; flock 9; }
if [ "$(cat "$cache/.complete" 2>/dev/null)" = "$stamp" ]; then
    echo "$cache" >&3
    exit 0
fi
# It is about to be emptied: refuse a folder that this script did not make.
if [ -n "$(ls -A "$cache" 2>/dev/null)" ] && [ ! -d "$cache/logs" ]; then
    echo "$cache is not a test photo cache; set MIRAMIDO_PHOTO_CACHE to another folder." >&2
    exit 1
fi

work="$(mktemp -d "${TMPDIR:-/var/tmp}/miramido-photos.XXXXXX")"
trap 'rm -rf "$work"' EXIT
rm -rf "$cache"
mkdir -p "$cache/logs"

# Its first two bytes, read without a process of its own: the trees hold a few thousand files.
is_jpeg() {
    local start=""
    LC_ALL=C IFS= read -r -d '' -n 2 start <"$1" || true
    [ "$start" = $'\xff\xd8' ]
}

for source in "${sources[@]}"; do
    read -r folder package version <<<"$source"
    src="$(debian_source "$work" "$package=$version" "$cache/logs/$folder-source.log")"
    src="${src%/}"
    count=0
    # .pc holds quilt's copies of the files Debian's patches changed.
    while IFS= read -r -d '' file; do
        if is_jpeg "$file"; then
            relative="${file#"$src"/}"
            mkdir -p "$cache/$folder/$(dirname "$relative")"
            cp -p -- "$file" "$cache/$folder/$relative"
            count=$((count + 1))
        fi
    done < <(find "$src" -name .pc -prune -o -type f -size +1c -print0)
    echo "$package $version: $count JPEG files"
    rm -rf "$work/src"
done

printf '%s\n' "${sources[@]}" > "$cache/.complete"
echo "Test photos fetched in $SECONDS s"
echo "$cache" >&3
