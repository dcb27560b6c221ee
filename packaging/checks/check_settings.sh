#!/usr/bin/env bash
# Builds the program and its packages with every name a packager sets changed
# (the version, who holds the copyright, the maintainer, the licence and its
# text, the home page), and checks that each new name stands wherever the
# packages and the notices give it, and that no default is left in them; with
# a Windows toolchain, the same for the Windows program's version information
# and the .zip's NOTICE.
# usage: check_settings.sh SOURCE_DIR C_COMPILER CXX_COMPILER [WINDOWS_TOOLCHAIN]
set -euo pipefail
source=$1 c_compiler=$2 cxx_compiler=$3 windows_toolchain=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"
needs rpmbuild rpm dpkg-deb

version=9.8.7
authors="Jane Roe"
maintainer="Jane Roe <jane@example.net>"
licence=MIT
licence_text="Permission is hereby granted, free of charge."
url=https://example.net/vorn/
settings=(-DVORN_VERSION=$version "-DVORN_AUTHORS=$authors" "-DVORN_PACKAGE_MAINTAINER=$maintainer"
          -DVORN_PACKAGE_LICENSE=$licence "-DVORN_PACKAGE_LICENSE_TEXT=$licence_text"
          -DVORN_PACKAGE_URL=$url)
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
for file in notice copyright; do
    text=${!file}
    grep -qF "$authors" <<<"$text" || fail "the $file names no '$authors': $text"
    grep -qF "$licence_text" <<<"$text" || fail "the $file carries no licence text: $text"
done
grep -qxF "Licence: $licence" <<<"$notice" || fail "the NOTICE's licence: $notice"
grep -qxF "License: $licence" <<<"$copyright" || fail "the copyright file's licence: $copyright"
grep -qF "$maintainer" <<<"$copyright" || fail "the copyright file's contact: $copyright"
grep -qF "($version)" <<<"$changelog" && grep -qF "$maintainer" <<<"$changelog" \
    || fail "the changelog: $changelog"
no_default_in "the .deb's control file" "$control"
# The C library's own notice follows the project's: only the project's part is read.
no_default_in "the NOTICE" "$(sed '/linked statically with/,$d' <<<"$notice")"
no_default_in "the copyright file" "$(awk '/^Comment:/ { skip = 1 } skip && /^$/ { skip = 0 } !skip' <<<"$copyright")"
no_default_in "the changelog" "$changelog"

rpm=$(echo "$build"/vorn-$version-1.*.rpm)
[ -f "$rpm" ] || fail "no .rpm of version $version"
fields=$(rpm -qp --qf '%{VERSION}\n%{PACKAGER}\n%{LICENSE}\n%{URL}\n' "$rpm")
[ "$fields" = "$(printf '%s\n' "$version" "$maintainer" "$licence" "$url")" ] \
    || fail "the .rpm's version, packager, licence and home page: $fields"
rpm_changelog=$(rpm -qp --changelog "$rpm")
grep -qF "$maintainer - $version-1" <<<"$rpm_changelog" || fail "the .rpm's changelog: $rpm_changelog"
echo "the Linux packages give every name set"

if [ -n "$windows_toolchain" ]; then
    windows="$scratch/windows"
    configure_program "$windows" --toolchain "$windows_toolchain" "${settings[@]}"
    resources=$(cat "$windows/resources_win32.rc")
    grep -qF "\"CompanyName\", \"$authors\"" <<<"$resources" \
        && grep -qF "\"LegalCopyright\", \"Copyright 2026 $authors\"" <<<"$resources" \
        && grep -qF "\"ProductVersion\", \"$version\"" <<<"$resources" \
        || fail "the Windows version information: $resources"
    no_default_in "the Windows version information" "$resources"
    grep -qF "$authors" "$windows/NOTICE" || fail "the .zip's NOTICE names no '$authors'"
    no_default_in "the .zip's NOTICE" "$(cat "$windows/NOTICE")"
    echo "the Windows version information and NOTICE give every name set"
fi
