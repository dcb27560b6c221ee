#!/usr/bin/env bash
# Compares a whole run of the release vorn with bench/minimal_run.c, which does
# only the same file operations, both statically linked, on the input
# "1 2147483647": instructions counted by callgrind (repeatable on a busy
# machine), then wall time by hyperfine as a second opinion.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target vorn >/dev/null
program="$PWD/build/release/vorn"
minimal="$PWD/build/release/minimal_run"
cc -O2 -static -o "$minimal" bench/minimal_run.c

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
printf '1 2147483647\r\n' > vorn.in

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null \
        | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
"$program"
cmp -s vorn.out <("$minimal" && cat vorn.out) || { echo "the two runs disagree" >&2; exit 1; }

vorn_count=$(instructions "$program")
minimal_count=$(instructions "$minimal")
echo "instructions: vorn $vorn_count, minimal $minimal_count," \
    "ratio $(awk -v a="$vorn_count" -v b="$minimal_count" 'BEGIN { printf "%.3f", a / b }')"

if command -v hyperfine >/dev/null; then
    hyperfine --shell=none --warmup 50 --runs 2000 "$program" "$minimal"
fi
