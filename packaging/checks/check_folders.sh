#!/usr/bin/env bash
# Builds the program and makes its packages in folders whose paths defeat a
# packaging tool, and holds them to an ordinary folder's: where a tool cannot
# work, the packaging stops before it has made anything and says why;
# everywhere else the packages are the ordinary folder's, byte for byte.
# - a path with a space, which rpmbuild refuses: a plain cpack stops, and the
#   .deb and the .tar.gz made alone are the ordinary ones;
# - a path with UTF-8 bytes outside ASCII: the ordinary packages under a
#   UTF-8 locale, a stop under the C locale;
# - a path with a byte that is not UTF-8: a stop under any locale.
# With a Windows toolchain, the .zip the same way: the ordinary one from a
# path with UTF-8 bytes under a UTF-8 locale, a stop under the C locale.
# usage: check_folders.sh SOURCE_DIR C_COMPILER CXX_COMPILER [WINDOWS_TOOLCHAIN]
set -euo pipefail
source=$1 c_compiler=$2 cxx_compiler=$3 windows_toolchain=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs rpmbuild

packages=('vorn-*-1.*.rpm' 'vorn_*.deb' 'vorn-*-Linux-*.tar.gz')

build() {
    build_program "$1" -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler"
}

# The packages of the folder are the ordinary folder's.
same_as_ordinary() {
    local folder=$1 made
    shift
    for made in "$@"; do
        cmp "$folder/$made" "$scratch/ordinary/$made" || fail "$made of $folder is not the ordinary one"
    done
}

# A cpack that must stop before it makes anything, saying why.
stops() {
    local folder=$1 why=$2 said
    shift 2
    if said=$(cd "$folder" && env "$@" cpack 2>&1); then
        fail "cpack made packages in $folder: $said"
    fi
    # CMake folds its messages: the reason is read with the lines joined.
    tr -s ' \n' '  ' <<<"$said" | grep -qF "$why" || fail "cpack in $folder does not say why it stops: $said"
    ! grep -q "generated" <<<"$said" || fail "cpack in $folder says it generated a package: $said"
    local pattern
    for pattern in "${packages[@]}"; do
        [ "$(match_in "$folder" "$pattern")" = "$pattern" ] ||
            fail "cpack in $folder left $(match_in "$folder" "$pattern") behind"
    done
}

build "$scratch/ordinary"
(cd "$scratch/ordinary" && cpack >/dev/null)
ordinary=()
for pattern in "${packages[@]}"; do
    ordinary+=("$(match_in "$scratch/ordinary" "$pattern")")
done

spaced="$scratch/with space/build"
build "$spaced"
stops "$spaced" "whose path holds a space" LC_ALL=C.UTF-8
(cd "$spaced" && cpack -G "DEB;TGZ" >/dev/null)
same_as_ordinary "$spaced" "${ordinary[@]:1}"
echo "a path with a space: cpack stops before anything, and the .deb and .tar.gz alone are the ordinary ones"

accented="$scratch/$(printf 'acc\303\251nt')/build"
build "$accented"
stops "$accented" "holds bytes outside ASCII" LC_ALL=C
(cd "$accented" && LC_ALL=C.UTF-8 cpack >/dev/null)
same_as_ordinary "$accented" "${ordinary[@]}"
echo "a path with UTF-8 bytes: the ordinary packages under C.UTF-8, a stop under C"

broken="$scratch/$(printf 'broken\377')/build"
build "$broken"
stops "$broken" "not UTF-8, which CMake's archives cannot name under any locale" LC_ALL=C.UTF-8
echo "a path with a byte that is not UTF-8: a stop under C.UTF-8"

if [ -n "$windows_toolchain" ]; then
    needs zip
    windows_build() {
        build_program "$1" --toolchain "$windows_toolchain"
    }
    windows_build "$scratch/ordinary-windows"
    (cd "$scratch/ordinary-windows" && cpack >/dev/null)
    zip=$(cd "$scratch/ordinary-windows" && echo vorn-*.zip)
    accented_windows="$scratch/$(printf 'acc\303\251nt')/windows"
    windows_build "$accented_windows"
    packages=(vorn-*.zip)
    stops "$accented_windows" "holds bytes outside ASCII" LC_ALL=C
    (cd "$accented_windows" && LC_ALL=C.UTF-8 cpack >/dev/null)
    cmp "$accented_windows/$zip" "$scratch/ordinary-windows/$zip" \
        || fail "$zip of $accented_windows is not the ordinary one"
    echo "the .zip from a path with UTF-8 bytes: the ordinary one under C.UTF-8, a stop under C"
fi
