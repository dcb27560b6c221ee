#!/usr/bin/env bash
# Makes the ARM64 Debian root in which Wine for ARM64 runs the ARM64 vorn.exe
# (the test win-arm64.differential), where it is missing: Debian 12 for arm64
# with wine and wine64, made by debootstrap through qemu-aarch64-static, and
# a Wine prefix in it. About 3 minutes and 650 MB; as root, since debootstrap
# and the chroot need it, and since qemu runs the root's programs through
# binfmt_misc, which this registers for aarch64 where it is not yet.
#   scripts/arm64-wine-root.sh ROOT
# Where the machine refuses, ROOT.why says why, for the test to skip with,
# and the script exits with 77, the test command's code for a step skipped.
set -euo pipefail
root=${1:?usage: $0 ROOT}
refused() {
    echo "$1" | tee "$root.why" >&2
    exit 77
}
mkdir -p "$(dirname "$root")"
rm -f "$root.why"
[ "$(id -u)" -eq 0 ] || refused "the ARM64 Wine root is made as root (debootstrap, chroot)"
# Every run enters the root in a mount namespace of its own (unshare, as
# tests/windows/arm64-wine.sh does), which a chroot whose / is no mount
# point refuses.
namespace=$(unshare --mount true 2>&1) \
    || refused "this machine refuses the mount namespace each ARM64 run enters: $namespace"
# binfmt_misc is mounted only for the registration, which the kernel keeps
# once it is unmounted again: the script leaves no mount behind.
mounted=no
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null \
        || refused "this machine refuses to mount binfmt_misc, through which qemu runs ARM64 programs"
    mounted=yes
fi
registered=yes
if [ ! -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
    cat /usr/lib/binfmt.d/qemu-aarch64.conf >/proc/sys/fs/binfmt_misc/register 2>/dev/null || registered=no
fi
[ "$mounted" = no ] || umount /proc/sys/fs/binfmt_misc
[ "$registered" = yes ] || refused "this machine refuses to register qemu-aarch64 with binfmt_misc"
if [ ! -x "$root/usr/lib/wine/wine64" ]; then
    # What a make of the root that was stopped may have left mounted in it
    # is unmounted first, so that the removal stays inside the root.
    # (/proc/self/mounts writes a blank, a tab and a backslash in octal.)
    awk -v root="$root/" '{ path = $2; gsub(/\\040/, " ", path); gsub(/\\011/, "\t", path)
                            gsub(/\\134/, "\\", path) }
                          index(path, root) == 1 { print path }' /proc/self/mounts | sort -r \
        | while IFS= read -r mount; do umount -l "$mount"; done
    rm -rf "$root"
    # In a mount namespace of its own, so that the file systems debootstrap
    # mounts in the root go with it, however it ends.
    unshare --mount --propagation private \
        debootstrap --arch=arm64 --variant=minbase --include=wine,wine64 bookworm "$root" \
        http://deb.debian.org/debian >"$root.log" 2>&1 \
        || { tail -n 20 "$root.log" >&2; exit 1; }
fi
# The prefix, made as every run enters the root: through its loader.
if [ ! -f "$root/root/prefix/system.reg" ]; then
    VORN_ARM64_WINE_ROOT=$root "$(dirname "$0")/../tests/windows/arm64-wine.sh" \
        "$root/usr/lib/wine/wine64" wineboot --init </dev/null >"$root.prefix.log" 2>&1 \
        || { tail -n 20 "$root.prefix.log" >&2; echo "Wine for ARM64 made no prefix in $root" >&2; exit 1; }
fi
echo "Wine for ARM64 is ready in $root"
