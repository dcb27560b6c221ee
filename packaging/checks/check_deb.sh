#!/usr/bin/env bash
# Makes the Linux packages of a build, checks the .deb's control fields, files
# and lintian's verdict and the .tar.gz's files, then runs the unpacked program
# on the example, through the build's emulator when it has one. The
# architecture the packages name must be the one the program's ELF header
# gives, whatever machine builds them.
# A static program names the C library built into it in Built-Using, and the
# copyright file carries that library's notice.
# usage: check_deb.sh BUILD_DIR SOURCE_DIR VERSION STATIC(ON|OFF) MUSL(ON|OFF) [EMULATOR...]
set -euo pipefail
build=$1 source=$2 version=$3 static=$4 musl=$5
shift 5
emulator=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs dpkg-deb lintian readelf ar

# Packed under the strictest umask: the modes must not follow it.
(umask 077 && cd "$build" && cpack -G "DEB;TGZ" -B "$scratch/packages" >/dev/null)
deb=$(echo "$scratch"/packages/*.deb)
tgz=$(echo "$scratch"/packages/*.tar.gz)
dpkg-deb -I "$deb"
dpkg-deb -x "$deb" "$scratch/root"
program="$scratch/root/usr/bin/vorn"

# Debian's name for the machine the program is built for.
header=$(readelf -h "$program")
machine=$(sed -n 's/^ *Machine: *//p' <<<"$header")
class=$(sed -n 's/^ *Class: *//p' <<<"$header")
case "$machine,$class" in
    "Advanced Micro Devices X86-64,ELF64") architecture=amd64 ;;
    "AArch64,ELF64") architecture=arm64 ;;
    "IBM S/390,ELF64") architecture=s390x ;;
    "Intel 80386,ELF32") architecture=i386 ;;
    *) fail "no Debian architecture known for a $class program for '$machine'" ;;
esac
echo "the program is $class for $machine: $architecture"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorn ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is '$(field Architecture)'"
[ "$(basename "$deb")" = "vorn_${version}_${architecture}.deb" ] || fail "the .deb is $(basename "$deb")"
[ "$(basename "$tgz")" = "vorn-${version}-Linux-${architecture}.tar.gz" ] \
    || fail "the .tar.gz is $(basename "$tgz")"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
[ -n "$(field Homepage)" ] || fail "no Homepage"
if [ "$static" = ON ]; then
    [ -z "$(field Depends)" ] || fail "a static program depends on '$(field Depends)'"
    built_using=$(field Built-Using)
    [ -n "$built_using" ] || fail "a static program names no library in Built-Using"
    if [ "$musl" = ON ]; then
        expected="musl (= $(dpkg-query -W -f='${source:Version}' musl-dev))"
        [ "$built_using" = "$expected" ] || fail "Built-Using is '$built_using', not '$expected'"
    fi
    grep -qF "is linked statically with $built_using" "$scratch/root/usr/share/doc/vorn/copyright" \
        || fail "the copyright file carries no notice of $built_using"
    tar -xzf "$tgz" -C "$scratch" --wildcards '*/NOTICE'
    grep -qF "is linked statically with $built_using" "$scratch"/vorn-*/share/doc/vorn/NOTICE \
        || fail "the .tar.gz's NOTICE carries no notice of $built_using"
    echo "built using $built_using, whose notice the copyright file and the NOTICE carry"
else
    [ -n "$(field Depends)" ] || fail "a dynamically linked program names no dependency"
fi

# What every install holds, and what only the .deb adds to it.
files=(bin/vorn share/doc/vorn/NOTICE share/doc/vorn/README.md share/man/man1/vorn.1.gz)
debian_files=(share/doc/vorn/changelog.gz share/doc/vorn/copyright share/lintian/overrides/vorn)
expect_files() {
    local what=$1 listing=$2
    shift 2
    [ "$listing" = "$(printf '%s\n' "$@" | sort)" ] \
        || fail "$what holds ${listing//$'\n'/ }, not $*"
}
expect_files "the .deb" "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub("^./usr/", "", $NF); print $NF }' | sort)" \
    "${files[@]}" "${debian_files[@]}"
expect_files "the .tar.gz" "$(tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort)" "${files[@]}"
cmake --install "$build" --prefix "$scratch/installed" >/dev/null
expect_files "a plain install" "$(cd "$scratch/installed" && find . -type f | sed 's|^./||' | sort)" \
    "${files[@]}"

check_modes "the .deb" < <(dpkg-deb -c "$deb" | awk '{ print $1, $NF }')
check_modes "the .tar.gz" < <(tar -tvzf "$tgz" | awk '{ print $1, $NF }')
check_modes "the .deb's ar archive" < <(ar tv "$deb" | awk '{ print "-" $1, $NF }')

# No error, no warning and nothing to note (an unneeded section of the program,
# say). Lintian warns that it runs as root, which CI does.
if [ "$static" = ON ]; then
    lintian --display-info --fail-on error,warning,info "$deb" || fail "lintian finds fault with the .deb"
else
    echo "lintian left out: a dynamically linked test build is not a package to ship"
fi

runs_the_example "$source" "the unpacked program" "${emulator[@]}" "$program"
echo "the .deb and the .tar.gz are complete, and the unpacked program runs the example"
