#!/usr/bin/env bash
# Builds the program alone (no tests, so no test packages or Wine needed),
# runs it on the bundled example in a scratch folder, and says whether its
# vorn.out is the documented one; exits non-zero if it is not.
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
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
# example/vorn.out holds the README's result for the example, byte for byte.
if cmp -s "$folder/vorn.out" example/vorn.out; then
    echo "vorn.out is the documented result for the example (example/vorn.out)"
else
    echo "vorn.out is not the documented result for the example (example/vorn.out)"
    exit 1
fi
