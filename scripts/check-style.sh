#!/usr/bin/env bash
# Fails when a C or C++ file is not formatted as .clang-format says, when
# a shell script git tracks draws any finding of shellcheck (.shellcheckrc),
# or when clang-tidy finds anything (.clang-tidy) in src/, testing/ or tests/.
# clang-tidy runs through run-clang-tidy, on every CPU: the native files
# through the release preset's compilation database, the Windows files
# through the first Windows build's preset's (scripts/windows-builds.sh), for
# its compiler's target and headers, each configured in a folder of
# build/style/ that no other build uses.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each check runs whatever an earlier one found; the output of each one that
# failed is kept, so that the end can say which failed, with their first
# findings, where a pass's own lines would bury them.
status=0
found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
failed() {
    status=1
    printf '%s\n' "$1" >>"$found/checkers"
}
findings() {
    tee -a "$found/$1"
}

if git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror 2>&1 | findings clang-format; then
    echo "every file is formatted"
else
    failed clang-format
fi

# Every file named *.sh or starting with a shell's #! line.
scripts=()
while IFS= read -r -d '' file; do
    if [[ $file == *.sh ]] || head -n 1 -- "$file" | grep -qE '^#!(/usr/bin/env |/bin/)(ba)?sh$'; then
        scripts+=("$file")
    fi
done < <(git ls-files -z)
if shellcheck -f gcc -- "${scripts[@]}" 2>&1 | findings shellcheck; then
    echo "shellcheck finds nothing in the ${#scripts[@]} shell scripts"
else
    failed shellcheck
fi

cmake --preset release -B build/style/release >/dev/null
windows_build=$(scripts/windows-builds.sh | head -n 1)
cmake --preset "$windows_build" -B build/style/windows >/dev/null

# tidy DATABASE_FOLDER FILES... -- OPTIONS...: clang-tidy on each file, which
# must be in the database (run-clang-tidy passes over one that is not).
tidy() {
    local database=$1 files=() patterns=() file
    shift
    while [ "$1" != -- ]; do
        files+=("$1")
        shift
    done
    shift
    /usr/bin/python3 - "$database/compile_commands.json" "$PWD" "${files[@]}" <<'EOF' 2>&1 | findings clang-tidy || return 1
import json, sys
built = {entry["file"] for entry in json.load(open(sys.argv[1]))}
missing = [name for name in sys.argv[3:] if f"{sys.argv[2]}/{name}" not in built]
if missing:
    sys.exit(f"{sys.argv[1]} does not compile: {' '.join(missing)}")
EOF
    for file in "${files[@]}"; do
        patterns+=("^$(printf '%s' "$PWD/$file" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$")
    done
    # As many at once as this process has CPUs, which run-clang-tidy would
    # count on the whole machine.
    run-clang-tidy -j "$(nproc)" -p "$database" -quiet "$@" "${patterns[@]}" 2>&1 | findings clang-tidy
}

mapfile -t native < <(git ls-files 'src/*.cpp' 'testing/*.cpp' 'tests/*.cpp' |
                      grep -v -e '_win32' -e '^tests/windows/' -e '^tests/coverage/')
mapfile -t windows < <(git ls-files 'src/*_win32.cpp' 'tests/windows/*.cpp')
# The program's own compile commands carry GCC's -specs for musl, which clang
# does not take.
tidy build/style/release "${native[@]}" -- -extra-arg=-Wno-unused-command-line-argument || failed clang-tidy

# The Windows build's compiler, as its target facts name it, gives the target
# and its headers.
compiler=$(sed -n 's/^set(VORN_WINDOWS_CXX_COMPILER "\(.*\)")$/\1/p' build/style/windows/windows_target.cmake)
[ -n "$compiler" ] || { echo "build/style/windows names no compiler" >&2; exit 1; }
mingw_includes=()
while read -r folder; do
    mingw_includes+=("-extra-arg=-isystem$folder")
done < <("$compiler" -E -x c++ -v - </dev/null 2>&1 |
         sed -n '/#include <...> search starts here:/,/End of search list./s/^ //p')
tidy build/style/windows "${windows[@]}" -- -extra-arg=--target="$("$compiler" -dumpmachine)" \
    "${mingw_includes[@]}" || failed clang-tidy
if [ "$status" -ne 0 ]; then
    echo
    echo "The style check failed:"
    while read -r checker; do
        echo "--- $checker, its first findings:"
        sed 's/\x1b\[[0-9;]*m//g' "$found/$checker" >"$found/plain"
        { grep -E ': (warning|error):|does not compile' "$found/plain" || tail -n 5 "$found/plain"; } |
            sed -n "1,15s/^/    /p"
    done < <(sort -u "$found/checkers")
    exit 1
fi
echo "clang-tidy finds nothing in src/, testing/ or tests/"
