#!/usr/bin/env bash
# Starts a Windows program for ARM64 under Wine for ARM64, in the ARM64
# Debian root that scripts/arm64-wine-root.sh makes (VORN_ARM64_WINE_ROOT, by
# default build/arm64-wine-root of the source tree), as a loader starts a
# program: in the current folder, with the arguments and standard streams
# given, ending with the program's status, in the same process. The root is
# entered with chroot in a mount namespace of the run's own, with /proc,
# /dev, /tmp and the program's folder mounted at their own paths, so that the
# run's folder and the program are where they are outside; every run shares
# one wineserver, in the root's prefix, through /tmp.
#   arm64-wine.sh PROGRAM [ARGUMENT...]
#   arm64-wine.sh --available COMMAND...  runs COMMAND where such runs can be
#       made, and otherwise exits with 77, saying why
set -euo pipefail
root=${VORN_ARM64_WINE_ROOT:-$(cd "$(dirname "$0")/../.." && pwd)/build/arm64-wine-root}
if [ "${1:-}" = --available ]; then
    shift
    [ "$(id -u)" -eq 0 ] || { echo "SKIP: the ARM64 Wine root is entered with chroot, as root alone"; exit 77; }
    if [ -f "$root.why" ]; then
        echo "SKIP: $(cat "$root.why")"
        exit 77
    fi
    if [ ! -x "$root/usr/lib/wine/wine64" ]; then
        message="no ARM64 Wine root in $root (scripts/arm64-wine-root.sh makes it)"
        [ -z "${VORN_REQUIRE_TOOLS:-}" ] || { echo "FAIL: $message" >&2; exit 1; }
        echo "SKIP: $message"
        exit 77
    fi
    # One wineserver for all the runs, so that each run does not start its
    # own, under the emulator; it ends a minute after its last client. Wine's
    # own services start with it here, on no stream of the runs, whose
    # readers would otherwise wait for them.
    # A server already running serves them as well.
    "$0" "$root/usr/lib/wine/wineserver" -p 60 || true
    "$0" "$root/usr/lib/wine/wine64" wineboot </dev/null >/dev/null 2>&1
    exec "$@"
fi
# A Windows program, through Wine's loader, or a program of the root's own.
program=$(realpath "$1")
shift
loader=/usr/lib/wine/wine64
case "$program" in
    *.exe) ;;
    *) loader="" ;;
esac
# shellcheck disable=SC2016 # the inner shell's own arguments
exec unshare --mount bash -c '
    root=$1 folder=$2 program=$3 loader=$4
    shift 4
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /tmp "$root/tmp"
    mkdir -p "$root$folder"
    mount --bind "$folder" "$root$folder"
    case "$program" in
        "$root"/*) program=${program#"$root"} ;;
        *)
            mkdir -p "$root$(dirname "$program")"
            mount --bind "$(dirname "$program")" "$root$(dirname "$program")"
            ;;
    esac
    exec chroot "$root" /usr/bin/env WINEDEBUG=-all WINEPREFIX=/root/prefix \
        /bin/sh -c "cd \"\$0\" && exec $loader \"\$@\"" "$folder" "$program" "$@"
' _ "$root" "$PWD" "$program" "$loader" "$@"
