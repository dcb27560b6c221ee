#!/usr/bin/env bash
# Starts or stops the one wineserver that serves a whole test run, in the
# prefix named by WINEPREFIX, its messages kept in WINEPREFIX.wineserver.log.
# Its first start creates the prefix.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix of this test run}"
case "${1:-}" in
    start)
        # One prefix serves both of Wine's loaders where the 64-bit one is
        # installed: a 64-bit prefix, in which 32-bit programs run too. One
        # made before that loader was installed is 32-bit alone: made afresh.
        if [ -x /usr/lib/wine/wine64 ] && grep -qx '#arch=win32' "$WINEPREFIX/system.reg" 2>/dev/null; then
            rm -rf "$WINEPREFIX"
        fi
        mkdir -p "$WINEPREFIX"
        # What the server says goes to a file beside the prefix, which the
        # runner shows when Wine does not start a run.
        wineserver --persistent </dev/null >"$WINEPREFIX.wineserver.log" 2>&1
        wine wineboot --init </dev/null >/dev/null 2>&1
        ;;
    stop)
        wineserver --kill
        ;;
    *)
        echo "usage: $0 start|stop" >&2
        exit 2
        ;;
esac
