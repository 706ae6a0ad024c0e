#!/bin/sh
# Runs a Windows program under wine: wine-run.sh PROGRAM.exe ARGUMENTS...
# A wine process that starts wine's server, or its services and desktop, hands
# its output on to them, and they keep it open for as long as the server runs,
# well after the program ended: whoever waits for that output (ctest) waits
# for the server. So they are started here first, apart from the output, one
# caller at a time (the lock is not handed on to them); the server stays 30 s
# past the last program.
set -e
prefix="${WINEPREFIX:-$HOME/.wine}"
# The server starts only in a folder that is there; wine fills an empty one.
mkdir -p "$prefix"
{
    flock 9
    if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
        wine wineboot </dev/null >/dev/null 2>&1 9>&-
        # Pages open in the desktop's browser through the .html association,
        # which wine's HTML engine registers; a prefix made without that
        # engine (WINEDLLOVERRIDES=mshtml=) lacks it.
        wine reg add 'HKCR\.html' /ve /d htmlfile /f </dev/null >/dev/null 2>&1 9>&-
    fi
} 9>>"$prefix.lock"
exec wine "$@"
