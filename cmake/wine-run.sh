#!/bin/sh
# Runs a Windows program under wine: wine-run.sh PROGRAM.exe ARGUMENTS...
# The wine process that starts wine's server hands its output on to the server,
# which keeps it open for as long as the server runs, seconds after the program
# ended: whoever waits for that output (ctest) waits for the server. Started
# here without that output first, it stays 30 s past the last program.
wineserver -p30 </dev/null >/dev/null 2>&1
exec wine "$@"
