#!/usr/bin/env bash
# Makes the RPM of a Linux build, checks its name, its fields and its files,
# runs rpmlint on it, installs it into a private root and runs the installed
# program on the example, through the build's emulator when it has one.
# A musl build says that it carries musl, as Fedora's bundled() does.
# usage: check_rpm.sh BUILD_DIR SOURCE_DIR VERSION MUSL(ON|OFF) [EMULATOR...]
set -euo pipefail
build=$1 source=$2 version=$3 musl=$4
shift 4
emulator=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs rpmbuild rpm rpmlint readelf

(umask 077 && cd "$build" && cpack -G RPM -B "$scratch/packages" >/dev/null)
rpm=$(echo "$scratch"/packages/*.rpm)

# RPM's name for the machine the program is built for.
header=$(readelf -h "$build/vorn")
case "$(sed -n 's/^ *Machine: *//p' <<<"$header")" in
    "Advanced Micro Devices X86-64") architecture=x86_64 ;;
    AArch64) architecture=aarch64 ;;
    "IBM S/390") architecture=s390x ;;
    "Intel 80386") architecture=i686 ;;
    *) fail "no RPM architecture known for this program" ;;
esac
[ "$(basename "$rpm")" = "vorn-$version-1.$architecture.rpm" ] || fail "the .rpm is $(basename "$rpm")"

query() { rpm -qp --qf "%{$1}" "$rpm"; }
[ "$(query NAME)" = vorn ] || fail "Name is '$(query NAME)'"
[ "$(query ARCH)" = "$architecture" ] || fail "Arch is '$(query ARCH)'"
for tag in SUMMARY DESCRIPTION LICENSE URL PACKAGER; do
    value=$(query $tag)
    { [ -n "$value" ] && [ "$value" != "(none)" ]; } || fail "no $tag"
done
rpm -qip "$rpm"
[ "$(query BUILDHOST)" = reproducible ] || fail "the build host is recorded: $(query BUILDHOST)"
changelog=$(rpm -qp --changelog "$rpm")
grep -qF -- "- $version-1" <<<"$changelog" || fail "the changelog is not the project's: $changelog"
if [ "$musl" = ON ]; then
    expected="bundled(musl) = $(dpkg-query -W -f='${source:Upstream-Version}' musl-dev)"
    rpm -qp --provides "$rpm" | grep -qxF "$expected" || fail "the .rpm does not provide $expected"
fi

# Exactly the files of any install, and no folder but its own.
listing=$(rpm -qlp "$rpm")
expected=$(printf '%s\n' /usr/bin/vorn /usr/share/doc/vorn /usr/share/doc/vorn/NOTICE \
    /usr/share/doc/vorn/README.md /usr/share/man/man1/vorn.1.gz)
[ "$listing" = "$expected" ] || fail "the .rpm holds ${listing//$'\n'/ }"
rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILENAMES}\n]' "$rpm" | grep -qx "[a-z]*l[a-z]* /usr/share/doc/vorn/NOTICE" \
    || fail "the NOTICE is not the .rpm's licence file"

# No error, and only the warnings that the static program and the
# placeholders cause.
report=$(rpmlint -c "$source/packaging/rpmlint.toml" "$rpm" 2>&1) || true
echo "$report"
grep -q ' 0 errors' <<<"$report" || fail "rpmlint finds errors in the .rpm"
unexpected=$(grep -E ': W: ' <<<"$report" \
    | grep -vE 'W: (position-independent-executable-suggested /usr/bin/vorn|invalid-license placeholder)$' \
    || true)
[ -z "$unexpected" ] || fail "rpmlint warns: $unexpected"
# Without the settings, rpmlint's errors and warnings beyond those are only
# the ones the settings filter, and a manual page compressed with gzip, not
# bzip2.
filtered=$(sed -n 's/^ *"\([a-z-]*\)",.*/\1/p' "$source/packaging/rpmlint.toml" | paste -sd '|')
report=$(rpmlint "$rpm" 2>&1) || true
unexpected=$(grep -E ': [EW]: ' <<<"$report" \
    | grep -vE ": [EW]: (($filtered)\b|manpage-not-compressed bz2 |position-independent-executable-suggested /usr/bin/vorn$|invalid-license placeholder$)" \
    || true)
[ -z "$unexpected" ] || fail "rpmlint without the project's settings reports: $unexpected"

root="$scratch/root"
rpm --root "$root" --initdb
# A cross build's package is for another machine: its program runs through
# the emulator. rpm enters a namespace of its own and changes its root to
# install there, which a chroot (a build root made with debootstrap, say)
# refuses a user other than root.
if ! refusal=$(rpm --root "$root" --nodeps --ignorearch -i "$rpm" 2>&1); then
    if grep -q 'Unable to change root directory: Operation not permitted' <<<"$refusal"; then
        echo "SKIP: this machine refuses rpm a private root to install into: $refusal"
        exit 77
    fi
    fail "the .rpm does not install into a private root: $refusal"
fi
# The files of any other package, byte for byte, whatever rpmbuild's own
# post-processing on this host would strip or compress.
cmake --install "$build" --prefix "$scratch/installed" --strip >/dev/null
for file in bin/vorn share/doc/vorn/NOTICE share/doc/vorn/README.md share/man/man1/vorn.1.gz; do
    cmp "$root/usr/$file" "$scratch/installed/$file" || fail "the .rpm's $file is not the install's"
done
runs_the_example "$source" "the installed program" "${emulator[@]}" "$root/usr/bin/vorn"
echo "the .rpm is complete, lints clean, installs the files of any install, and the installed program runs the example"
