#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs every test
# in the steps below.
#   scripts/test.sh            every step
#   scripts/test.sh STEP...    the steps named, with every step they wait for
#                              (so that none tests an old build), after packages
#   scripts/test.sh --list     the steps, what each does and what it waits for
#
# The packages step runs first, alone, and a failure there stops the command
# with its cause; it prints what it installed and downloaded. The other steps
# then run side by side, one for every four CPUs and at least two at once
# (and the fuzzers beside them, at the lowest priority), each taken in the
# order of the list once the steps it waits for have ended, whatever they
# gave; CTest runs each step's tests on every CPU, or as many at once as
# CTEST_PARALLEL_LEVEL says. A step that exits with 77 did
# nothing because the machine refuses it, and its last line says why.
# The command prints a line when a step starts and when it ends, says what is
# still running whenever it has printed nothing for 30 s, and ends with a
# table of the steps, the cases each skipped grouped by their reason, and,
# for each step that failed, the lines that say why; it exits 1 if any step
# failed. Each step's output is kept in build/test-logs/STEP.log, which only
# a new run of that step replaces. An interrupt stops every step, with every
# process a step started, the Wine servers among them; so does a hang-up (the
# terminal or the session that ran it gone).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

# NAME|STEPS IT WAITS FOR|COMMAND|WHAT IT DOES, the fastest answers first,
# then the steps the longest one waits for (the ARM64 root first, which waits
# on the network more than on the CPUs), then the longest one, then the
# fuzzers, whose minute at the lowest priority passes beside the others on
# CPU time they leave, without taking a place of theirs, then the rest, the
# longest first (as measured on two CPUs), so that the command does not end
# on one long step alone.
steps=(
    "packages||scripts/install-packages.sh|installs the Debian packages the tests use, where missing (which needs root)"
    "tools||scripts/check-tools.sh|checks that every program the tests run comes from a package scripts/install-packages.sh installs"
    "paths||scripts/check-paths.sh|checks that every file the documents and comments name exists"
    "example||scripts/run-example.sh|builds the program alone and runs it on the bundled example"
    "arm64-wine||scripts/arm64-wine-root.sh build/arm64-wine-root|makes the ARM64 Debian root that runs Wine for ARM64 (as root)"
    "quick||cmake --workflow --preset quick|the quick loop: the optimised build, its unit tests, its runs of the program and short sweep slices"
)
# One step for each Windows build, as CMakePresets.json lists them.
mapfile -t windows_builds < <(scripts/windows-builds.sh)
[ ${#windows_builds[@]} -gt 0 ] || exit 1
for build in "${windows_builds[@]}"; do
    steps+=("$build||cmake --workflow --preset $build|builds the Windows program of the $build preset, and its tests where its target has them")
done
steps+=(
    "release-and-windows|quick ${windows_builds[*]} arm64-wine|cmake --workflow --preset release-and-windows|the optimised build's other tests (whole sweeps, packages), with the Windows builds' under Wine"
    "fuzz||scripts/fuzz.sh 60|the fuzz targets, a minute each"
    "style||scripts/check-style.sh|clang-format, clang-tidy and shellcheck"
    "clang||cmake --workflow --preset clang|an optimised Clang build with glibc, and its tests"
    "plain||cmake --workflow --preset plain|an optimised build as a distribution makes it, its tests under the sanitizers"
    "sanitize||cmake --workflow --preset sanitize|a debug build's tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    "aarch64||cmake --workflow --preset aarch64|the aarch64 Linux build, its tests under qemu"
    "s390x||cmake --workflow --preset s390x|the big-endian s390x Linux build, its tests under qemu"
    "i686-linux||cmake --workflow --preset i686-linux|the i686 Linux build, its tests under qemu"
    "coverage||scripts/coverage.sh|the tests in a coverage build, and the coverage of src/"
)
# The step that takes no place among those run at once: the fuzzers, whose
# fixed minute at the lowest priority takes only the CPU the others leave.
unplaced=fuzz
names=() waits=() commands=() purposes=()
for entry in "${steps[@]}"; do
    IFS='|' read -r name wait command purpose <<<"$entry"
    names+=("$name") waits+=("$wait") commands+=("$command") purposes+=("$purpose")
done

usage() {
    echo "usage: $0 [--list | STEP...]" >&2
    exit 2
}
selected=()
if [ "${1:-}" = --list ]; then
    [ $# -eq 1 ] || usage
    for i in "${!names[@]}"; do
        printf '%-20s %s' "${names[$i]}" "${purposes[$i]}"
        [ -n "${waits[$i]}" ] && printf '; after %s' "${waits[$i]// /, }"
        printf '\n'
    done
    exit 0
elif [ $# -eq 0 ]; then
    selected=("${!names[@]}")
else
    # The steps named and, before them, every step they wait for, in the
    # order of the list.
    wanted=("$@")
    for ((k = 0; k < ${#wanted[@]}; k++)); do
        found=
        for i in "${!names[@]}"; do
            [ "${names[$i]}" = "${wanted[$k]}" ] && found=$i
        done
        [ -n "$found" ] || { echo "$0: no step is named ${wanted[$k]} (see $0 --list)" >&2; usage; }
        read -ra more <<<"${waits[$found]}"
        wanted+=("${more[@]}")
    done
    for i in "${!names[@]}"; do
        [ "$i" -eq 0 ] || [[ " ${wanted[*]} " == *" ${names[$i]} "* ]] && selected+=("$i")
    done
    [ ${#selected[@]} -gt $(($# + 1)) ] && echo "with the steps they wait for, and packages: ${#selected[@]} steps"
fi

cpus=$(nproc)
at_once=$(((cpus + 3) / 4))
[ "$at_once" -ge 2 ] || at_once=2
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$cpus}
logs=build/test-logs
mkdir -p "$logs"
rm -rf "$logs/.state"
mkdir "$logs/.state"
for i in "${selected[@]}"; do
    rm -f "$logs/${names[$i]}.log"
done
# Every process a step starts carries this mark in its environment, so that
# an interrupt finds also those that left the step's session (a wineserver).
VORN_TEST_RUN=$$.$RANDOM$RANDOM
export VORN_TEST_RUN
began=$SECONDS
last_said=$SECONDS
declare -A state=() since=() took=() result=()
source scripts/test-summary.sh

# The sum of the first numbers of the lines of the files named, or of the
# standard input.
total() {
    awk '{ n += $1 } END { print n + 0 }' "$@"
}

say() {
    printf '%s\n' "$*"
    last_said=$SECONDS
}

# Starts step I in a session of its own, which an interrupt of the command
# ends whole; its status goes to a file when it ends.
start() {
    local i=$1 name=${names[$1]} command
    read -ra command <<<"${commands[$1]}"
    state[$i]=running
    since[$i]=$SECONDS
    say "=== $name: started at $(date +%T), $((SECONDS - began)) s into the run, output in $logs/$name.log"
    (
        setsid "${command[@]}" </dev/null >"$logs/$name.log" 2>&1 &
        echo $! >"$logs/.state/$name.pid"
        wait $!
        status=$?
        rm "$logs/.state/$name.pid"
        # The CPU time of the step's processes, which are this shell's
        # children: times itself runs here, not in a pipe's new process.
        times >"$logs/.state/$name.times"
        awk 'NR == 2 { split($1, user, /[ms]/); split($2, sys, /[ms]/)
                       print int(user[1] * 60 + user[2] + sys[1] * 60 + sys[2]) }' \
            "$logs/.state/$name.times" >"$logs/.state/$name.cpu"
        echo "$status" >"$logs/.state/$name.status"
    ) &
}

# Notes the end of every running step that has ended.
collect() {
    local i name status
    for i in "${!state[@]}"; do
        [ "${state[$i]}" = running ] || continue
        name=${names[$i]}
        [ -s "$logs/.state/$name.status" ] || continue
        status=$(<"$logs/.state/$name.status")
        state[$i]=ended
        took[$i]=$((SECONDS - since[$i]))
        if [ "$status" -eq 0 ]; then
            result[$i]=passed
        elif [ "$status" -eq 77 ]; then
            result[$i]=skipped
            tail -n 1 "$logs/$name.log" >"$logs/.state/$name.why"
        else
            result[$i]="failed ($status)"
        fi
        # Read now: a later step may test in the same build and replace what
        # CTest kept of this one.
        skipped_cases "$logs/$name.log" >"$logs/.state/$name.skips"
        local why=${result[$i]} count
        [ "${result[$i]}" = skipped ] && why="skipped: $(<"$logs/.state/$name.why")"
        count=$(total "$logs/.state/$name.skips")
        [ "$count" -gt 0 ] && why="$why, $count cases skipped"
        say "=== $name: $why in ${took[$i]} s"
    done
}

# How many steps are running; with "places", only those that take one of
# the places the command shares out (every step but $unplaced).
running_count() {
    local i count=0
    for i in "${!state[@]}"; do
        [ "${state[$i]}" = running ] || continue
        [ "${1:-}" = places ] && [ "${names[$i]}" = "$unplaced" ] && continue
        count=$((count + 1))
    done
    echo "$count"
}

# Whether every step that step I waits for, of those selected, has ended.
ready() {
    local wait j
    for wait in ${waits[$1]}; do
        for j in "${!names[@]}"; do
            [ "${names[$j]}" = "$wait" ] || continue
            case "${state[$j]:-}" in running | waiting) return 1 ;; esac
        done
    done
}

# The processes of this run, by the mark in their environment.
# shellcheck disable=SC2317 # the trap's function calls it
marked() {
    grep -lsxzF "VORN_TEST_RUN=$VORN_TEST_RUN" /proc/[0-9]*/environ | cut -d/ -f3 | grep -vx "$$" || true
}

# shellcheck disable=SC2317 # the trap calls it
stop_all() {
    local pid left
    trap '' HUP INT TERM
    for pid in "$logs"/.state/*.pid; do
        [ -e "$pid" ] && kill -TERM -- "-$(<"$pid")" 2>/dev/null
    done
    # Then what outlived its session: a wineserver, Wine's services, the
    # ARM64 root's under qemu. They get a moment to end as asked.
    for _ in 1 2 3 4 5; do
        mapfile -t left < <(marked)
        [ ${#left[@]} -eq 0 ] && break
        kill -TERM "${left[@]}" 2>/dev/null
        sleep 1
    done
    mapfile -t left < <(marked)
    [ ${#left[@]} -gt 0 ] && kill -KILL "${left[@]}" 2>/dev/null
    echo "interrupted: the steps still running were stopped, with every process they started" >&2
    exit 130
}
trap stop_all HUP INT TERM

run_steps() {
    local i pending=("$@") left
    for i in "${pending[@]}"; do
        state[$i]=waiting
    done
    while [ ${#pending[@]} -gt 0 ] || [ "$(running_count)" -gt 0 ]; do
        collect
        left=()
        for i in "${pending[@]}"; do
            # The step without a place starts in its turn, once every step
            # before it has: its build does take CPU.
            if [ "${names[$i]}" = "$unplaced" ]; then
                [ ${#left[@]} -eq 0 ] && ready "$i" && start "$i" && continue
            elif [ "$(running_count places)" -lt "$at_once" ] && ready "$i"; then
                start "$i"
                continue
            fi
            left+=("$i")
        done
        pending=("${left[@]}")
        if [ $((SECONDS - last_said)) -ge 30 ]; then
            local still=()
            for i in "${!state[@]}"; do
                [ "${state[$i]}" = running ] && still+=("${names[$i]} $((SECONDS - since[$i])) s")
            done
            say "... still running: $(printf '%s, ' "${still[@]}" | sed 's/, $//')"
        fi
        sleep 1
    done
}

print_table() {
    local i name count
    printf '\n%-20s %-12s %6s %8s %s\n' step result time CPU "cases skipped"
    for i in "${selected[@]}"; do
        [ -n "${result[$i]:-}" ] || continue
        name=${names[$i]}
        count=$(total "$logs/.state/$name.skips")
        printf '%-20s %-12s %4d s %6s s %s\n' "$name" "${result[$i]}" "${took[$i]}" \
            "$(cat "$logs/.state/$name.cpu" 2>/dev/null)" "$count"
    done
    printf '%-20s %-12s %4d s %6s s\n' all "" $((SECONDS - began)) \
        "$(cat "$logs"/.state/*.cpu 2>/dev/null | total)"
    for i in "${selected[@]}"; do
        name=${names[$i]}
        if [ "${result[$i]:-}" = skipped ]; then
            printf '\n%s did nothing: %s\n' "$name" "$(<"$logs/.state/$name.why")"
        fi
        [ -s "$logs/.state/$name.skips" ] || continue
        printf '\n%s skipped, by reason:\n' "$name"
        sed 's/^ *\([0-9]*\) /  \1 × /' "$logs/.state/$name.skips"
    done
}

say "Running ${#selected[@]} steps, up to $at_once at once on $cpus CPUs, CTest with $CTEST_PARALLEL_LEVEL tests at once"
run_steps 0
if [ "${result[0]}" != passed ]; then
    print_table
    printf '\npackages failed, so no step that needs them ran:\n'
    tail -n 15 "$logs/packages.log"
    exit 1
fi
# What the packages cost, as apt reckoned it.
grep -E '^[0-9]+ upgraded, |^Need to get |^After this operation' "$logs/packages.log" | sed 's/^/    /'

# Every tool a test needs is now installed: a test that finds one missing
# fails rather than skips.
export VORN_REQUIRE_TOOLS=1
run_steps "${selected[@]:1}"

print_table
printf '\nbuild/ now takes %s\n' "$(du -sh build 2>/dev/null | cut -f1)"
failed=0
for i in "${selected[@]}"; do
    case "${result[$i]}" in passed | skipped) continue ;; esac
    failed=1
    log="$logs/${names[$i]}.log"
    printf '\n%s failed; its output is in %s. Why:\n' "${names[$i]}" "$log"
    failure_cause "$log"
done
exit "$failed"
