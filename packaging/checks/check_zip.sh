#!/usr/bin/env bash
# Makes the Windows .zip of a Windows build, unpacks it, checks what it holds
# and the header of
# the vorn.exe in it as the built one's is checked, and runs it on the example
# under Wine.
# usage: check_zip.sh WINDOWS_BUILD_DIR SOURCE_DIR VERSION OBJDUMP WINDRES MAGIC ENTRY
set -euo pipefail
build=$1 source=$2 version=$3 objdump=$4 windres=$5 magic=$6 entry=$7
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs zip unzip wine "$objdump" "$windres"

# Packed under the strictest umask: the modes must not follow it.
(umask 077 && cd "$build" && cpack -G ZIP -B "$scratch/packages" >/dev/null)
zip=$(echo "$scratch"/packages/*.zip)
check_modes "the .zip" < <(unzip -Z "$zip" | awk '$2 ~ /^[0-9]/ && NF >= 9 { print $1, $NF }')
unzip -q "$zip" -d "$scratch/root"
folder=$(echo "$scratch"/root/*)
[ "$(cd "$folder" && ls)" = "$(printf 'MANUAL.md\nNOTICE\nREADME.md\nvorn.exe')" ] || fail "the .zip holds $(cd "$folder" && ls)"
grep -q "^Licence: " "$folder/NOTICE" || fail "the .zip's NOTICE names no licence"

cmake -DOBJDUMP="$objdump" -DWINDRES="$windres" -DEXE="$folder/vorn.exe" -DMAGIC="$magic" \
    -DENTRY="$entry" -DVERSION="$version" -P "$source/tests/windows/check_image.cmake" >/dev/null \
    || fail "the zipped vorn.exe has another header than the built one's"
cmp "$folder/vorn.exe" "$build/vorn.exe" || fail "the zipped vorn.exe is not the built one"
runs_the_example "$source" "the unpacked vorn.exe" wine "$folder/vorn.exe"
echo "the .zip holds vorn.exe, the README and the NOTICE, and that vorn.exe runs the example"
