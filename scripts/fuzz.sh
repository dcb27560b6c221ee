#!/usr/bin/env bash
# Builds the libFuzzer targets and runs both at once, each for the given
# number of seconds (60 by default). New inputs collect in build/fuzz/corpus;
# the seeds in fuzz/corpus are only read. A finding leaves its input in
# build/fuzz and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz
cmake --build --preset fuzz

# Both targets at once, each on a CPU of its own where there are two. They
# run for a time, not for an amount of work, so they run at the lowest
# priority: beside the test command's other steps they take only the CPU
# that those leave, and alone they take it all.
pids=()
for target in read count; do
    corpus=build/fuzz/corpus/$target
    mkdir -p "$corpus"
    options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build/fuzz/"$target"-)
    [ "$target" = read ] && options+=(-dict=fuzz/read.dict -max_len=600)
    echo "fuzzing $target for $seconds s"
    nice -n 19 build/fuzz/fuzz/${target}_fuzz "${options[@]}" "$corpus" fuzz/corpus/$target \
        2>build/fuzz/$target.log &
    pids+=($!)
done
status=0
for target in read count; do
    if wait "${pids[0]}"; then
        echo "$target:"
        grep -E '^(Done|stat::number_of_executed_units)' build/fuzz/$target.log || true
    else
        echo "$target found a fault:"
        tail -n 40 build/fuzz/$target.log
        status=1
    fi
    pids=("${pids[@]:1}")
done
exit "$status"
