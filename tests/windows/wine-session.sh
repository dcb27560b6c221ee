#!/usr/bin/env bash
# Starts or stops the one wineserver that serves a whole test run, in the
# prefix named by WINEPREFIX. Its first start creates the prefix.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix of this test run}"
case "${1:-}" in
    start)
        mkdir -p "$WINEPREFIX"
        wineserver --persistent </dev/null >/dev/null 2>&1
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
