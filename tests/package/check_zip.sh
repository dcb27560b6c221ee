#!/usr/bin/env bash
# Makes the Windows .zip of a Windows build, unpacks it and runs the vorn.exe
# in it on the example under Wine.
# usage: check_zip.sh WINDOWS_BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Packed under the strictest umask: the modes must not follow it.
(umask 077 && cd "$build" && cpack -G ZIP -B "$scratch/packages" >/dev/null)
zip=$(echo "$scratch"/packages/*.zip)
while read -r mode path; do
    case "$mode,$path" in
        d*,*) expected=drwxr-xr-x ;;
        *,*.exe) expected=-rwxr-xr-x ;;
        *) expected=-rw-r--r-- ;;
    esac
    [ "$mode" = "$expected" ] || fail "the .zip holds $path with mode $mode, not $expected"
done < <(unzip -Z "$zip" | awk '$2 ~ /^[0-9]/ && NF >= 9 { print $1, $NF }')
unzip -q "$zip" -d "$scratch/root"
folder=$(echo "$scratch"/root/*)
[ "$(cd "$folder" && ls)" = "$(printf 'README.md\nvorn.exe')" ] || fail "the .zip holds $(cd "$folder" && ls)"

mkdir "$scratch/run"
cp "$source/example/vorn.in" "$scratch/run/"
(cd "$scratch/run" && wine "$folder/vorn.exe" </dev/null) || fail "the unpacked vorn.exe exited with $?"
cmp "$scratch/run/vorn.out" <(printf '19\r\n19\r\n10\r\n2\r\n1\r\n1\r\n0\r\n') || fail "wrong vorn.out"
echo "the .zip holds vorn.exe and the README, and that vorn.exe runs the example"
