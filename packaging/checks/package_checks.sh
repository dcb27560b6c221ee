# shellcheck shell=bash
# What the package tests share; sourced by them, after they make $scratch
# and set $source (the source folder) where they use them.

fail() { echo "FAIL: $*" >&2; exit 1; }

# Skips the test (status 77) when a tool it needs is missing, naming the tool,
# as in a distribution's build root that lacks it. Where VORN_REQUIRE_TOOLS is
# set, as the project's test command sets it after installing every tool, a
# missing tool is a failure instead.
needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 && continue
        [ -z "${VORN_REQUIRE_TOOLS:-}" ] || fail "$tool is missing (scripts/install-packages.sh installs it)"
        echo "SKIP: $tool is missing"
        exit 77
    done
}

# Reads "mode path" lines, as tar -tv or ar tv list them: folders must be
# 0755, the program (bin/vorn, vorn.exe) 0755, every other file 0644.
check_modes() {
    local what=$1 mode path expected
    while read -r mode path; do
        case "$mode,$path" in
            d*,*) expected=drwxr-xr-x ;;
            *,*bin/vorn | *,*.exe) expected=-rwxr-xr-x ;;
            *) expected=-rw-r--r-- ;;
        esac
        [ "$mode" = "$expected" ] || fail "$what holds $path with mode $mode, not $expected"
    done
}

# The name in folder $1 that the pattern $2 matches, or the pattern itself
# where nothing does.
match_in() {
    local match
    match=$(cd "$1" && compgen -G "$2") || match=$2
    printf '%s\n' "$match"
}

# Runs the program (through the launcher that follows it, if any) on the
# example in a folder of its own, and checks the report it writes.
runs_the_example() {
    local source=$1 what=$2
    shift 2
    local folder
    folder=$(mktemp -d "${scratch:?}/run.XXXXXX")
    cp "$source/example/vorn.in" "$folder/"
    (cd "$folder" && "$@" </dev/null) || fail "$what exited with $?"
    cmp "$folder/vorn.out" "$source/example/vorn.out" || fail "$what writes the wrong vorn.out"
}

# Configures the program alone, optimised and without tests, in a folder of
# $source's, with the options given (compilers, a toolchain, settings).
configure_program() {
    local folder=$1
    shift
    cmake -S "$source" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" \
        >/dev/null
}

# The same, and builds it.
build_program() {
    configure_program "$@"
    cmake --build "$1" >/dev/null
}
