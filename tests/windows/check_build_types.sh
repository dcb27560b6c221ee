#!/usr/bin/env bash
# Builds vorn.exe afresh in each build type and with other optimisation levels
# a user may pick, and checks each image as the shipped one's is checked
# (check_image.py, with the build's facts): kernel32 alone, exactly the calls
# the program makes, entered where it must be, and the flags, manifest and
# version.
# A call the compiler makes of its own that nothing provides fails the link.
# Each then runs under Wine, through LOADER, as the built program BUILT does, on the example,
# on a malformed input and with a folder in the way of vorn.out: the same
# vorn.out, report and exit status.
# usage: check_build_types.sh SOURCE_DIR TOOLCHAIN LOADER BUILT MACHINE MAGIC ENTRY PROCESSOR WINDOWS VERSION AUTHORS COPYRIGHT DESCRIPTION
set -euo pipefail
source=$1 toolchain=$2 loader=$3 built=$4
shift 4
image_facts=("$@")
processor=${image_facts[3]}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What a run of the program leaves in a fresh folder arranged for the case:
# its exit status, its report and vorn.out, as hexadecimal bytes.
outcome() {
    local program=$1 case=$2 folder
    folder=$(mktemp -d "$scratch/run.XXXXXX")
    case "$case" in
        example) cp "$source/example/vorn.in" "$folder/vorn.in" ;;
        malformed) printf '5 x\r\n' >"$folder/vorn.in" ;;
        create_fails) cp "$source/example/vorn.in" "$folder/vorn.in" && mkdir "$folder/vorn.out" ;;
    esac
    local report status=0
    report=$(cd "$folder" && "$loader" "$program" </dev/null | od -An -tx1) || status=$?
    echo "status $status, report $report, vorn.out $( [ -f "$folder/vorn.out" ] \
        && od -An -tx1 "$folder/vorn.out" || echo none)"
    rm -rf "$folder"
}
cases=(example malformed create_fails)
declare -A expected
for case in "${cases[@]}"; do
    expected[$case]=$(outcome "$built" "$case")
done
# For x86, code for an older processor a user may pick (the Pentium 4);
# x86-64 has none below its own baseline.
march=""
[ "$processor" = x86 ] && march="-march=pentium4 "
builds=("Debug|" "RelWithDebInfo|" "MinSizeRel|" "None|-O0" "None|-O3 ${march}-funroll-loops")
for build in "${builds[@]}"; do
    type=${build%%|*} flags=${build#*|}
    echo "== $type $flags"
    folder="$scratch/$type${flags//[^a-zA-Z0-9]/_}"
    # With the version and names the image is checked against.
    cmake -S "$source" -B "$folder" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_FLAGS="$flags" -DVORN_WERROR=ON \
        -DVORN_VERSION="${image_facts[5]}" -DVORN_AUTHORS="${image_facts[6]}" >/dev/null
    cmake --build "$folder" --target vorn >/dev/null
    "$source/tests/windows/check_image.py" "$folder/vorn.exe" "${image_facts[@]}"
    for case in "${cases[@]}"; do
        got=$(outcome "$folder/vorn.exe" "$case")
        if [ "$got" != "${expected[$case]}" ]; then
            echo "$type $flags, $case: $got" >&2
            echo "the built program: ${expected[$case]}" >&2
            exit 1
        fi
        echo "runs as the built program: $case"
    done
done
