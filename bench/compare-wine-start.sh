#!/usr/bin/env bash
# Whole runs of the Windows program under Wine, where start-up is most of the
# cost: the vorn.exe of PRESET's build (win32 by default, or win64) against
# another vorn.exe (by default a copy of itself, which shows the noise floor),
# each started by the loader its image needs (Wine's 64-bit one for PE32+),
# on the input "1 2147483647", run in
# alternate order PAIRS times (200 by default) with one persistent
# wineserver. Prints the mean and median of the paired differences, other
# minus this one, in wall time and in CPU time (perf's task-clock, where perf
# is installed); then, for each program, the DLLs Wine loads for it and the
# calls of DLL functions made from its own image.
#   bench/compare-wine-start.sh [OTHER.exe] [PAIRS] [PRESET]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${3:-win32}
cmake --workflow --preset "$preset" >/dev/null
this="$PWD/build/$preset/vorn.exe"
scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
other=${1:-}
if [ -z "$other" ]; then
    other="$scratch/copy.exe"
    cp "$this" "$other"
fi
other=$(realpath "$other")
pairs=${2:-200}

# Wine's loader for the image: its 64-bit one for PE32+, whose optional
# header's magic is 0x20b.
loader_of() {
    local offset magic
    offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    magic=$(od -An -tx2 -j$((offset + 24)) -N2 "$1" | tr -d ' ')
    if [ "$magic" = 020b ]; then echo /usr/lib/wine/wine64; else echo wine; fi
}

mkdir "$scratch/run"
cd "$scratch/run"
printf '1 2147483647\r\n' > vorn.in
mkdir -p "$WINEPREFIX"
wineserver --persistent </dev/null >/dev/null 2>&1
wine wineboot --init </dev/null >/dev/null 2>&1
for program in "$this" "$other"; do
    rm -f vorn.out
    "$(loader_of "$program")" "$program" || { echo "$program fails on the example" >&2; exit 1; }
    cmp -s vorn.out <(printf '1311833135\r\n1306452585\r\n1306452585\r\n764007576\r\n764007649\r\n761023610\r\n422067326\r\n') \
        || { echo "$program writes another vorn.out" >&2; exit 1; }
done

# "wall ms,cpu ms" of one run; cpu is - without perf.
measure() {
    local start end cpu=- loader
    loader=$(loader_of "$1")
    start=$(date +%s%N)
    if command -v perf >/dev/null; then
        cpu=$(perf stat -x, -e task-clock -- "$loader" "$1" 2>&1 >/dev/null | awk -F, '/task-clock/ { print $1 }')
    else
        "$loader" "$1"
    fi
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )),$cpu"
}
for ((i = 0; i < pairs; ++i)); do
    if (( i % 2 == 0 )); then
        a=$(measure "$this"); b=$(measure "$other")
    else
        b=$(measure "$other"); a=$(measure "$this")
    fi
    echo "$a,$b"
done > pairs.csv
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
wall_median=$(awk -F, '{ print ($3 - $1) / 1000 }' pairs.csv | median)
cpu_median=$(awk -F, '{ print $4 - $2 }' pairs.csv | median)
awk -F, -v wm="$wall_median" -v cm="$cpu_median" '
    { ws += ($3 - $1) / 1000; cs += $4 - $2; tw += $1 / 1000; tc += $2 }
    END {
        printf "%d pairs; this program: %.2f ms wall, %.2f ms CPU on average\n", NR, tw / NR, tc / NR
        printf "other - this: wall %+.2f ms mean, %+.2f ms median; CPU %+.2f ms mean, %+.2f ms median\n",
            ws / NR, wm, cs / NR, cm
    }' pairs.csv

for program in "$this" "$other"; do
    echo "== $program: $(stat -c %s "$program") bytes"
    loader=$(loader_of "$program")
    WINEDEBUG=+loaddll "$loader" "$program" 2>&1 | sed -n 's/.*Loaded L"\([^"]*\)".*/  loads \1/p'
    # A call whose return address lies in the image (based at 0x400000 or
    # 0x140000000).
    calls=$(WINEDEBUG=+relay "$loader" "$program" 2>&1 | grep -E '^[0-9a-f]+:Call ' \
        | grep -cE 'ret=(004[0-9a-f]{5}|0*1400[0-9a-f]{5})$' || true)
    echo "  $calls calls from its image"
done
