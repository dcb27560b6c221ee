#!/usr/bin/env bash
# Builds the program and its packages twice, as two users might: once from a
# copy of the source tree with its git history, under umask 022 in UTC, and
# once, a moment later, from the source package that the first made, unpacked
# where the path holds a space, without git, under umask 077 in another time
# zone. SOURCE_DATE_EPOCH is unset, so the packages take their dates from the
# last commit and from the source package's files. Every artefact must be the
# same bytes. With WINDOWS, the Windows program and its .zip too.
# usage: check_reproducible.sh SOURCE_DIR [WINDOWS]
set -euo pipefail
source=$1 windows=${2:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
unset SOURCE_DATE_EPOCH

# Builds in the source tree given: the program and the Linux packages, and
# with WINDOWS the Windows program and its .zip.
build() {
    cmake -S "$1" -B "$1/build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >/dev/null
    cmake --build "$1/build/linux" --target vorn vorn_documents >/dev/null
    (cd "$1/build/linux" && cpack -G "DEB;TGZ" >/dev/null)
    if [ -n "$windows" ]; then
        cmake -S "$1" -B "$1/build/win32" -G Ninja --toolchain "$1/cmake/mingw-i686.cmake" \
            -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$1/build/win32" --target vorn >/dev/null
        (cd "$1/build/win32" && cpack -G ZIP >/dev/null)
    fi
}

first="$scratch/first"
mkdir "$first"
tar -C "$source" --exclude=./build -cf - . | tar -C "$first" -xf -
(umask 022 && export TZ=UTC && build "$first" \
    && cd "$first/build/linux" && cpack --config CPackSourceConfig.cmake >/dev/null)
sleep 1

second="$scratch/the second"
mkdir "$second"
tar -C "$second" --strip-components=1 -xzf "$first"/build/linux/vorn-*-Source.tar.gz
# What git tracks, and nothing else: no build folder, no repository.
tracked=$(git -C "$first" ls-files | sort)
packed=$(tar -tzf "$first"/build/linux/vorn-*-Source.tar.gz | grep -v '/$' | sed 's|^[^/]*/||' | sort)
[ "$packed" = "$tracked" ] || fail "the source package holds: $(diff <(echo "$tracked") <(echo "$packed"))"
(umask 077 && export TZ=Asia/Tokyo && build "$second")

artefacts=(build/linux/vorn build/linux/vorn_*.deb build/linux/vorn-*-Linux-*.tar.gz)
[ -n "$windows" ] && artefacts+=(build/win32/vorn.exe build/win32/vorn-*-win32.zip)
for pattern in "${artefacts[@]}"; do
    one=$(cd "$first" && echo $pattern)
    [ -f "$first/$one" ] || fail "the first build made no $pattern"
    cmp "$first/$one" "$second/$one" || fail "$one differs between the two builds"
    echo "the same: $one ($(stat -c %s "$first/$one") bytes)"
done
