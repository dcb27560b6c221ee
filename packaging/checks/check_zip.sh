#!/usr/bin/env bash
# Makes the Windows .zip of a Windows build, unpacks it, checks what it holds
# (text a Windows user opens as it stands, whose names resolve in the zip)
# and the image of the vorn.exe in it as the built one's is checked
# (tests/windows/check_image.py, with the build's facts), and runs it on the
# example under Wine, through the build's loader.
# usage: check_zip.sh WINDOWS_BUILD_DIR SOURCE_DIR LOADER MACHINE MAGIC ENTRY PROCESSOR WINDOWS VERSION AUTHORS COPYRIGHT DESCRIPTION
set -euo pipefail
build=$1 source=$2 loader=$3
shift 3
image_facts=("$@")
windows_major=$5 version=$6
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
[ "$(cd "$folder" && ls)" = "$(printf 'MANUAL.html\nNOTICE.txt\nREADME.txt\nvorn.exe')" ] \
    || fail "the .zip holds $(cd "$folder" && ls)"
grep -q "^Licence: " "$folder/NOTICE.txt" || fail "the .zip's NOTICE.txt names no licence"

# Every text file is one a Windows user opens as it stands: CR LF line ends
# alone, nothing for another system.
for text in "$folder"/*.txt "$folder"/*.html; do
    name=${text##*/}
    bad=$(LC_ALL=C grep -n -m 3 -v $'\r$' "$text" || true)
    [ -z "$bad" ] || fail "$name has lines that do not end in CR LF: $bad"
    bad=$(grep -n -m 3 -i -E 'debian|\.sh\b|scripts/' "$text" || true)
    [ -z "$bad" ] || fail "$name speaks of another system's files: $bad"
done

# Every file the Windows user's page names is in the zip, but for Windows'
# own programs, and every link of the manual leads to a heading of its own.
page=$folder/README.txt
while read -r named; do
    case "$named" in
        cmd.exe | powershell.exe | pwsh.exe | notepad.exe) ;;
        *) [ -f "$folder/$named" ] || fail "README.txt names $named, which the .zip does not hold" ;;
    esac
done < <(grep -o -E '[A-Za-z0-9_.-]+\.(txt|html|md|exe|zip|bat|cmd|ps1)\b' "$page" | sort -u)
while read -r target; do
    case "$target" in
        '#'*) grep -q "id=\"${target#'#'}\"" "$folder/MANUAL.html" || fail "MANUAL.html links to $target, which it lacks" ;;
        *) fail "MANUAL.html links to $target, outside the .zip" ;;
    esac
done < <(grep -o -E 'href="[^"]*"' "$folder/MANUAL.html" | sed 's/^href="//; s/"$//')

# The page's row for this zip names the Windows that the image asks for.
system=${zip%.zip}
system=${system##*-"$version"-}
windows=$(awk -F'|' -v suffix="\`-$system\`" '$2 ~ suffix { print $4 }' "$page")
case "$windows_major" in
    6) expected=" Vista or later" ;;
    10) expected=" 10 or later" ;;
    *) fail "no Windows is known for version $windows_major" ;;
esac
[[ "$windows" == "$expected"* ]] || fail "README.txt gives \"${windows:-no row}\" for -$system, whose image asks for Windows $windows_major"

"$source/tests/windows/check_image.py" "$folder/vorn.exe" "${image_facts[@]}" >/dev/null \
    || fail "the zipped vorn.exe is not an image as the built one must be"
cmp "$folder/vorn.exe" "$build/vorn.exe" || fail "the zipped vorn.exe is not the built one"
runs_the_example "$source" "the unpacked vorn.exe" "$loader" "$folder/vorn.exe"
echo "the .zip holds vorn.exe, README.txt, MANUAL.html and NOTICE.txt, as a Windows user opens them, and that vorn.exe runs the example"
