#!/usr/bin/env bash
# Builds vorn.exe afresh in each build type and with other optimisation levels
# a user may pick, and checks each as the shipped one is checked: kernel32
# alone, exactly the calls the program makes, entered where the report says.
# A call the compiler makes of its own that nothing provides fails the link.
# usage: check_build_types.sh SOURCE_DIR OBJDUMP ENTRY
set -euo pipefail
source=$1 objdump=$2 entry=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
builds=("Debug|" "RelWithDebInfo|" "MinSizeRel|" "None|-O0" "None|-O3 -march=pentium4 -funroll-loops")
for build in "${builds[@]}"; do
    type=${build%%|*} flags=${build#*|}
    echo "== $type $flags"
    folder="$scratch/$type${flags//[^a-zA-Z0-9]/_}"
    cmake -S "$source" -B "$folder" -G Ninja --toolchain "$source/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_FLAGS="$flags" -DVORN_WERROR=ON >/dev/null
    cmake --build "$folder" --target vorn >/dev/null
    cmake -DOBJDUMP="$objdump" -DEXE="$folder/vorn.exe" -DENTRY="$entry" \
        -P "$source/tests/windows/check_image.cmake"
done
