#!/usr/bin/env bash
# Compares whole runs on the input "1 2147483647", side by side in one run: the
# shipped vorn (static, musl), the same sources linked statically against glibc
# (-DVORN_MUSL=OFF), and bench/minimal_run.c, which does only the same file
# operations, built both ways. For each: the size, the instructions callgrind
# counts (repeatable on a busy machine), and with perf (Debian's linux-perf)
# the page faults and task-clock, the CPU time of a run, over RUNS runs (500 by
# default); then hyperfine's wall times as a second opinion.
#   bench/compare-run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}

cmake --preset release >/dev/null
cmake --build --preset release --target vorn >/dev/null
cmake -S . -B build/glibc -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVORN_MUSL=OFF \
    >/dev/null
cmake --build build/glibc --target vorn >/dev/null
built="$PWD/build/compare"
mkdir -p "$built"
cc -O2 -static -o "$built/minimal-glibc" bench/minimal_run.c
musl-gcc -O2 -static -o "$built/minimal-musl" bench/minimal_run.c

names=(vorn vorn-glibc minimal-musl minimal-glibc)
paths=("$PWD/build/release/vorn" "$PWD/build/glibc/vorn" "$built/minimal-musl" "$built/minimal-glibc")

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
printf '1 2147483647\r\n' > vorn.in
"${paths[0]}"
cp vorn.out expected
for path in "${paths[@]}"; do
    rm -f vorn.out
    "$path"
    cmp -s vorn.out expected || { echo "$path writes another vorn.out" >&2; exit 1; }
done

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null \
        | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# "page faults,task-clock in ms" per run, or "-,-" without perf.
perf_per_run() {
    if ! command -v perf >/dev/null; then
        echo "-,-"
        return
    fi
    perf stat -x, -e page-faults,task-clock -r "$runs" "$1" 2>&1 >/dev/null \
        | awk -F, '$3 ~ /page-faults/ { faults = $1 } $3 ~ /task-clock/ { clock = $1 }
                   END { printf "%.0f,%.4f\n", faults, clock }'
}

declare -A clock
printf '%-14s %10s %13s %12s %16s\n' program bytes instructions page-faults "task-clock ms"
for i in "${!names[@]}"; do
    IFS=, read -r faults ms < <(perf_per_run "${paths[$i]}")
    clock[${names[$i]}]=$ms
    printf '%-14s %10s %13s %12s %16s\n' "${names[$i]}" "$(stat -c %s "${paths[$i]}")" \
        "$(instructions "${paths[$i]}")" "$faults" "$ms"
done
if [ "${clock[vorn]}" != - ]; then
    awk -v v="${clock[vorn]}" -v m="${clock[minimal-musl]}" -v g="${clock[vorn-glibc]}" 'BEGIN {
        printf "task-clock: vorn / minimal-musl %.2f, vorn / vorn-glibc %.2f\n", v / m, v / g }'
else
    echo "no perf: install linux-perf for page faults and task-clock"
fi

if command -v hyperfine >/dev/null; then
    hyperfine --shell=none --warmup 50 --runs 2000 "${paths[@]}"
fi
