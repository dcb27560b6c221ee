#!/usr/bin/env bash
# Prints the Windows builds, one a line, by the name of each build's folder,
# which is also its preset's: the folders that the release-and-windows preset
# names in VORN_WINDOWS_BUILD_DIR, the one list of them. Read with sed, for
# the test command lists its steps before anything is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
builds=$(sed -n 's/^ *"VORN_WINDOWS_BUILD_DIR": "\(.\+\)",\?$/\1/p' CMakePresets.json)
if [ -z "$builds" ] || [ "$(wc -l <<<"$builds")" -ne 1 ]; then
    echo "$0: CMakePresets.json must name the Windows builds in one VORN_WINDOWS_BUILD_DIR" >&2
    exit 1
fi
tr ';' '\n' <<<"$builds" | sed 's|.*/||'
