#!/usr/bin/env bash
# Usage: scripts/windows/wine.sh ROOT PROGRAM.exe [ARGS...]
# Runs a Windows program under Wine with everything Wine keeps (its prefix, HOME, caches) under
# ROOT, so that nothing of the user's own Wine set-up is touched or used.
set -euo pipefail
root=$1
shift
mkdir -p "$root/home" "$root/cache"
export WINEPREFIX="$root/prefix" HOME="$root/home" XDG_CACHE_HOME="$root/cache"
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
# The locale decides Wine's ANSI code page (here 1252), which the programs' narrow texts use.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
exec /usr/lib/wine/wine64 "$@"
