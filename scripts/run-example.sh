#!/usr/bin/env bash
# Builds the program and runs it on the bundled example, in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null

program="$PWD/build/release/vorn"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp example/vorn.in "$folder/"
status=0
(cd "$folder" && "$program") || status=$?
echo "exit status: $status"
[ -f "$folder/vorn.out" ] && cat "$folder/vorn.out"
exit "$status"
