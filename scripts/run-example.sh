#!/usr/bin/env bash
# Builds the program alone (no tests, so no test packages or Wine needed) and
# runs it on the bundled example, in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh --native
cmake -S . -B build/example -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/example --target vorn >/dev/null

program="$PWD/build/example/vorn"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp example/vorn.in "$folder/"
status=0
(cd "$folder" && "$program") || status=$?
echo "exit status: $status"
[ -f "$folder/vorn.out" ] && cat "$folder/vorn.out"
exit "$status"
