#!/usr/bin/env bash
# Builds the program and its packages with every name a packager sets changed
# (the version, who holds the copyright, the maintainer, the vendor, the
# licence and its text, the home page), and checks that each new name stands
# wherever the packages and the notices give it, as each format carries it,
# and that no default is left in them; with a Windows toolchain, the same for
# the version information of the linked Windows program, as Windows reads it,
# and the .zip's NOTICE. The names hold letters outside ASCII, in Latin and in
# another script, and the licence's text two paragraphs.
# usage: check_settings.sh SOURCE_DIR C_COMPILER CXX_COMPILER [WINDOWS_TOOLCHAIN]
set -euo pipefail
source=$1 c_compiler=$2 cxx_compiler=$3 windows_toolchain=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs rpmbuild rpm dpkg-deb
# Debian's python3-debian and python3-pefile, for Debian's own Python.
python=/usr/bin/python3
"$python" -c 'import debian.copyright, pefile' 2>/dev/null || {
    [ -z "${VORN_REQUIRE_TOOLS:-}" ] || fail "python3-debian or python3-pefile is missing (scripts/install-packages.sh installs them)"
    echo "SKIP: python3-debian or python3-pefile is missing"
    exit 77
}
export LC_ALL=C.UTF-8

version=9.8.7
authors="Zoë Ångström & 山田太郎"
maintainer="Jürgen Þórsson <jt@example.net>"
vendor="Ångström 软件"
licence=MIT
licence_text=$'Permission is hereby granted, free of charge, to any person obtaining a copy.\n\nThe above copyright notice shall be included in all copies.'
url=https://example.net/vorn/
printf '%s\n' "$licence_text" >"$scratch/licence"
settings=("-DVORN_VERSION=$version" "-DVORN_AUTHORS=$authors" "-DVORN_PACKAGE_MAINTAINER=$maintainer"
          "-DVORN_PACKAGE_VENDOR=$vendor" "-DVORN_PACKAGE_LICENSE=$licence"
          "-DVORN_PACKAGE_LICENSE_FILE=$scratch/licence" "-DVORN_PACKAGE_URL=$url")
# The defaults, none of which may be left once all are set.
defaults=("vorn developers" "vorn@example.org" placeholder "vorn.example.org" "1.0.0")

no_default_in() {
    local what=$1 text=$2 default
    for default in "${defaults[@]}"; do
        ! grep -qF "$default" <<<"$text" || fail "$what still gives the default '$default': $text"
    done
}

build="$scratch/linux"
build_program "$build" -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" \
    "${settings[@]}"
# Configured again, as a build does when its files change: nothing is lost.
cmake "$build" >/dev/null
(cd "$build" && cpack -G "RPM;DEB" >/dev/null)

deb=$(echo "$build"/vorn_${version}_*.deb)
[ -f "$deb" ] || fail "no .deb of version $version"
control=$(dpkg-deb -f "$deb")
grep -qxF "Maintainer: $maintainer" <<<"$control" || fail "the .deb's maintainer: $control"
grep -qxF "Homepage: $url" <<<"$control" || fail "the .deb's home page: $control"
grep -qxF "Version: $version" <<<"$control" || fail "the .deb's version: $control"
dpkg-deb -x "$deb" "$scratch/deb"
notice=$(cat "$scratch/deb/usr/share/doc/vorn/NOTICE")
copyright=$(cat "$scratch/deb/usr/share/doc/vorn/copyright")
changelog=$(gzip -dc "$scratch/deb/usr/share/doc/vorn/changelog.gz")
grep -qF "$authors" <<<"$notice" || fail "the NOTICE names no '$authors': $notice"
# The NOTICE: the licence's name, then its text, each line indented under it.
# shellcheck disable=SC2001 # sed indents each line that is not empty, which ${//} cannot tell
indented=$(sed 's/^\(.\)/ \1/' <<<"$licence_text")
{ grep -qxF "Licence: $licence" <<<"$notice" && grep -qF "$indented" <<<"$notice"; } \
    || fail "the NOTICE's licence: $notice"
# The copyright file, read as the machine-readable format reads it: the
# paragraph of every file names the holder and the licence, with its whole text.
read_licence=$("$python" - "$scratch/deb/usr/share/doc/vorn/copyright" <<'PYTHON'
import sys
from debian import copyright
with open(sys.argv[1], encoding="utf-8") as file:
    parsed = copyright.Copyright(file, strict=True)
for paragraph in parsed.all_files_paragraphs():
    if paragraph.files == ("*",):
        print(paragraph.copyright)
        print(paragraph.license.synopsis)
        print(paragraph.license.text)
PYTHON
) || fail "the copyright file does not parse: $copyright"
[ "$read_licence" = "$(printf '2026 %s\n%s\n%s' "$authors" "$licence" "$licence_text")" ] \
    || fail "the copyright file's holder and licence, as parsed: $read_licence"
grep -qF "$maintainer" <<<"$copyright" || fail "the copyright file's contact: $copyright"
{ grep -qF "($version)" <<<"$changelog" && grep -qF "$maintainer" <<<"$changelog"; } \
    || fail "the changelog: $changelog"
no_default_in "the .deb's control file" "$control"
# The C library's own notice follows the project's: only the project's part is read.
no_default_in "the NOTICE" "$(sed '/linked statically with/,$d' <<<"$notice")"
no_default_in "the copyright file" "$(awk '/^Comment:/ { skip = 1 } skip && /^$/ { skip = 0 } !skip' <<<"$copyright")"
no_default_in "the changelog" "$changelog"

rpm=$(echo "$build"/vorn-$version-1.*.rpm)
[ -f "$rpm" ] || fail "no .rpm of version $version"
fields=$(rpm -qp --qf '%{VERSION}\n%{PACKAGER}\n%{VENDOR}\n%{LICENSE}\n%{URL}\n' "$rpm")
[ "$fields" = "$(printf '%s\n' "$version" "$maintainer" "$vendor" "$licence" "$url")" ] \
    || fail "the .rpm's version, packager, vendor, licence and home page: $fields"
rpm_changelog=$(rpm -qp --changelog "$rpm")
grep -qF "$maintainer - $version-1" <<<"$rpm_changelog" || fail "the .rpm's changelog: $rpm_changelog"
echo "the Linux packages give every name set"

if [ -n "$windows_toolchain" ]; then
    windows="$scratch/windows"
    build_program "$windows" --toolchain "$windows_toolchain" "${settings[@]}"
    # The version information as Windows reads it from the image: UTF-16.
    resources=$("$python" - "$windows/vorn.exe" <<'PYTHON'
import sys
import pefile
image = pefile.PE(sys.argv[1])
for info in image.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            for key, value in table.entries.items():
                print(key.decode() + "=" + value.decode())
PYTHON
)
    {
        grep -qxF "CompanyName=$authors" <<<"$resources" &&
            grep -qxF "LegalCopyright=Copyright 2026 $authors" <<<"$resources" &&
            grep -qxF "ProductVersion=$version" <<<"$resources" &&
            grep -qxF "FileVersion=$version" <<<"$resources"
    } || fail "the Windows version information: $resources"
    no_default_in "the Windows version information" "$resources"
    grep -qF "$authors" "$windows/NOTICE.txt" || fail "the .zip's NOTICE.txt names no '$authors'"
    no_default_in "the .zip's NOTICE" "$(cat "$windows/NOTICE.txt")"
    grep -qF "vorn $version for Windows" "$windows/README.txt" || fail "the .zip's README.txt is not of version $version"
    echo "the Windows version information, NOTICE.txt and README.txt give every name set"
fi
