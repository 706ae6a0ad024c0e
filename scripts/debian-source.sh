# Sourced by the scripts that build libraries for Windows from Debian's sources.
#
#   debian_source WORK PACKAGE=VERSION LOG
#
# unpacks the source package into WORK/src (Debian's patches applied) and prints the folder it
# made. The system has no deb-src lines: a private apt state in WORK leaves its sources alone
# (a deb822 list must be named *.sources). apt-get source checks the archive signature and the
# .dsc checksums.
debian_source() {
    local work="$1" package="$2" log="$3"
    mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/src"
    cat > "$work/apt/debian.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    local apt=(apt-get -qq -o Dir::Etc::SourceList="$work/apt/debian.sources"
               -o Dir::Etc::SourceParts="$work/apt/parts" -o Dir::State::Lists="$work/apt/lists"
               -o Dir::Cache="$work/apt/cache")
    chmod 755 "$work"
    chown _apt "$work/src" 2>/dev/null || true  # lets apt download without leaving its sandbox
    echo "Fetching the source of $package" >&2
    "${apt[@]}" update >&2
    (cd "$work/src" && "${apt[@]}" source "$package" >"$log")
    echo "$work"/src/"${package%%=*}"-*/
}
