#!/usr/bin/env bash
# Makes the Linux packages of a build, checks the .deb's control fields and
# files and the .tar.gz's files, then runs the unpacked program on the example.
# usage: check_deb.sh BUILD_DIR SOURCE_DIR VERSION STATIC(ON|OFF)
set -euo pipefail
build=$1 source=$2 version=$3 static=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G "DEB;TGZ" -B "$scratch/packages" >/dev/null)
deb=$(echo "$scratch"/packages/*.deb)
tgz=$(echo "$scratch"/packages/*.tar.gz)
dpkg-deb -I "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorn ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
if [ "$static" = ON ]; then
    [ -z "$(field Depends)" ] || fail "a static program depends on '$(field Depends)'"
else
    [ -n "$(field Depends)" ] || fail "a dynamically linked program names no dependency"
fi

dpkg-deb -x "$deb" "$scratch/root"
for file in usr/bin/vorn usr/share/man/man1/vorn.1 usr/share/doc/vorn/README.md; do
    [ -f "$scratch/root/$file" ] || fail "the .deb holds no $file"
done
listing=$(tar -tzf "$tgz")
for file in bin/vorn share/man/man1/vorn.1 share/doc/vorn/README.md; do
    grep -q "/$file\$" <<<"$listing" || fail "the .tar.gz holds no $file"
done

mkdir "$scratch/run"
cp "$source/example/vorn.in" "$scratch/run/"
(cd "$scratch/run" && "$scratch/root/usr/bin/vorn" </dev/null) || fail "the unpacked program exited with $?"
cmp "$scratch/run/vorn.out" <(printf '19\r\n19\r\n10\r\n2\r\n1\r\n1\r\n0\r\n') || fail "wrong vorn.out"
echo "the .deb and the .tar.gz are complete, and the unpacked program runs the example"
