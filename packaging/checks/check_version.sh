#!/usr/bin/env bash
# Configuring refuses every version that a package or the Windows version
# information could not carry exactly as given, and names the form it takes.
# usage: check_version.sh SOURCE_DIR
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/package_checks.sh"

refused=0
for version in 2.0 2.0.1.7 01.2.3 1.2.03 65536.0.0 1.0.0-rc1 v1.0.0 ""; do
    refused=$((refused + 1))
    if said=$(cmake -S "$source" -B "$scratch/$refused" "-DVORN_VERSION=$version" 2>&1); then
        fail "configured with the version '$version'"
    fi
    # CMake folds its messages: the reason is read with the lines joined.
    tr -s ' \n' '  ' <<<"$said" | grep -qF "it must be MAJOR.MINOR.PATCH" \
        || fail "the version '$version' is refused without naming the form: $said"
done
echo "$refused versions of other forms than MAJOR.MINOR.PATCH refused at configure"
