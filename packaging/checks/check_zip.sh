#!/usr/bin/env bash
# Makes the Windows .zip of a Windows build, unpacks it, checks what it holds
# and the image of the vorn.exe in it as the built one's is checked
# (tests/windows/check_image.py, with the build's facts), and runs it on the
# example under Wine, through the build's loader.
# usage: check_zip.sh WINDOWS_BUILD_DIR SOURCE_DIR LOADER MACHINE MAGIC ENTRY PROCESSOR WINDOWS VERSION
set -euo pipefail
build=$1 source=$2 loader=$3
shift 3
image_facts=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs zip unzip "$loader"

# Packed under the strictest umask: the modes must not follow it.
(umask 077 && cd "$build" && cpack -G ZIP -B "$scratch/packages" >/dev/null)
zip=$(echo "$scratch"/packages/*.zip)
check_modes "the .zip" < <(unzip -Z "$zip" | awk '$2 ~ /^[0-9]/ && NF >= 9 { print $1, $NF }')
unzip -q "$zip" -d "$scratch/root"
folder=$(echo "$scratch"/root/*)
[ "$(cd "$folder" && ls)" = "$(printf 'MANUAL.md\nNOTICE\nREADME.md\nvorn.exe')" ] || fail "the .zip holds $(cd "$folder" && ls)"
grep -q "^Licence: " "$folder/NOTICE" || fail "the .zip's NOTICE names no licence"

"$source/tests/windows/check_image.py" "$folder/vorn.exe" "${image_facts[@]}" >/dev/null \
    || fail "the zipped vorn.exe is not an image as the built one must be"
cmp "$folder/vorn.exe" "$build/vorn.exe" || fail "the zipped vorn.exe is not the built one"
runs_the_example "$source" "the unpacked vorn.exe" "$loader" "$folder/vorn.exe"
echo "the .zip holds vorn.exe, the README, the manual and the NOTICE, and that vorn.exe runs the example"
