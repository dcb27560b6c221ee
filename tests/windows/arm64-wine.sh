#!/usr/bin/env bash
# Starts a Windows program for ARM64 under Wine for ARM64, in the ARM64
# Debian root that scripts/arm64-wine-root.sh makes (VORN_ARM64_WINE_ROOT, by
# default build/arm64-wine-root of the source tree), as a loader starts a
# program: in the current folder, with the arguments and standard streams
# given, ending with the program's status, in the same process. The root is
# entered with chroot in a mount namespace of the run's own, with /proc,
# /dev, /tmp and the program's folder mounted at their own paths, so that the
# run's folder, the program's and the source tree (and so its builds) are
# where they are outside; every run shares one wineserver, in the root's
# prefix, through /tmp, and the server opens the files its clients name in
# the namespace it started in, where the source tree and /tmp are too.
#   arm64-wine.sh PROGRAM [ARGUMENT...]  (PROGRAM a file, or a Windows program's name)
#   arm64-wine.sh --available COMMAND...  runs COMMAND where such runs can be
#       made, and otherwise exits with 77, saying why
set -euo pipefail
tree=$(cd "$(dirname "$0")/../.." && pwd)
root=${VORN_ARM64_WINE_ROOT:-$tree/build/arm64-wine-root}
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
    # One wineserver for all the command's runs, so that each run does not
    # start its own, under the emulator, with Wine's own services; both are
    # started on none of the command's streams, whose readers would wait for
    # them, and both end with the command. Two such commands at once would
    # share them: a test takes the root for itself (CTest's RESOURCE_LOCK).
    # What the server says goes to a file beside the root, which the command
    # finds named in VORN_WINESERVER_LOG.
    export VORN_WINESERVER_LOG="$root.wineserver.log"
    "$0" "$root/usr/lib/wine/wineserver" -p </dev/null >"$VORN_WINESERVER_LOG" 2>&1 || true
    # Its words go to a file, which a service left running holds open.
    said=$(mktemp)
    if ! "$0" "$root/usr/lib/wine/wine64" wineboot </dev/null >"$said" 2>&1; then
        cat "$said"
        rm -f "$said"
        echo "FAIL: Wine for ARM64 does not start in $root" >&2
        exit 1
    fi
    rm -f "$said"
    status=0
    "$@" || status=$?
    "$0" "$root/usr/lib/wine/wineserver" -k </dev/null >/dev/null 2>&1 || true
    exit "$status"
fi
# A Windows program, through Wine's loader: a file, or a name that Wine finds
# in the prefix (cmd.exe); or a program of the root's own.
program=$1
[ ! -e "$program" ] && [[ "$program" == *.exe ]] || program=$(realpath "$program")
shift
loader=/usr/lib/wine/wine64
case "$program" in
    *.exe) ;;
    *) loader="" ;;
esac
# shellcheck disable=SC2016 # the inner shell's own arguments
exec unshare --mount bash -c '
    root=$1 tree=$2 folder=$3 program=$4 loader=$5
    shift 5
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /tmp "$root/tmp"
    case "$program" in
        "$root"/*) program=${program#"$root"}; paths=("$tree" "$folder") ;;
        /*) paths=("$tree" "$folder" "$(dirname "$program")") ;;
        *) paths=("$tree" "$folder") ;;
    esac
    for path in "${paths[@]}"; do
        mkdir -p "$root$path"
        mount --bind "$path" "$root$path"
    done
    exec chroot "$root" /usr/bin/env WINEDEBUG="${WINEDEBUG:--all}" WINEPREFIX=/root/prefix \
        /bin/sh -c "cd \"\$0\" && exec $loader \"\$@\"" "$folder" "$program" "$@"
' _ "$root" "$tree" "$PWD" "$program" "$loader" "$@"
