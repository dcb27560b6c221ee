#!/usr/bin/env bash
# Fails when a C or C++ file is not formatted as .clang-format says, or when
# clang-tidy finds anything (.clang-tidy) in src/, testing/ or tests/: the native files
# through the release build's compilation database, the Windows files through
# the win32 build's, for MinGW-w64's target and headers.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
echo "every file is formatted"

cmake --preset release >/dev/null
cmake --preset win32 >/dev/null

# Checks one file, given last after clang-tidy's options, and names it: the
# findings, where there are any, and the file, so that a long check is never
# silent.
tidy_file() {
    local output
    if output=$(clang-tidy "$@" 2>&1); then
        echo "clang-tidy: ${*: -1}: nothing found"
    else
        printf 'clang-tidy: %s:\n%s\n' "${*: -1}" "$(grep -E 'warning:|error:' -A3 <<<"$output")"
        return 1
    fi
}
export -f tidy_file
# tidy OPTIONS... -- FILES...: every file checked, on every CPU.
tidy() {
    local options=()
    while [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    shift
    printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} bash -c 'tidy_file "$@"' _ "${options[@]}" {}
}

native=$(git ls-files 'src/*.cpp' 'testing/*.cpp' 'tests/*.cpp' | grep -v -e '_win32' -e '^tests/windows/' -e '^tests/coverage/')
windows=$(git ls-files 'src/*_win32.cpp' 'tests/windows/*.cpp')
status=0
# The program's own compile commands carry GCC's -specs for musl, which clang
# does not take.
tidy -p build/release --quiet --extra-arg=-Wno-unused-command-line-argument -- $native || status=1

# The Windows build's compiler, as its target facts name it, gives the target
# and its headers.
compiler=$(sed -n 's/^set(VORN_WINDOWS_CXX_COMPILER "\(.*\)")$/\1/p' build/win32/windows_target.cmake)
[ -n "$compiler" ] || { echo "build/win32 names no compiler" >&2; exit 1; }
mingw_includes=()
while read -r folder; do
    mingw_includes+=("--extra-arg=-isystem$folder")
done < <("$compiler" -E -x c++ -v - </dev/null 2>&1 |
         sed -n '/#include <...> search starts here:/,/End of search list./s/^ //p')
tidy -p build/win32 --quiet --extra-arg=--target="$("$compiler" -dumpmachine)" \
    "${mingw_includes[@]}" -- $windows || status=1
[ "$status" -eq 0 ] || exit 1
echo "clang-tidy finds nothing in src/, testing/ or tests/"
