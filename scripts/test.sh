#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test, the fastest
# answers first: the quick loop (the optimised native build, its unit tests,
# its runs of the program and short sweep slices), the README's example, the
# style checks, the check that every file the documents and comments name
# exists, the Windows builds for x86, x86-64 and ARM64, the ARM64 Debian root
# that runs Wine for ARM64 (as root), the rest of the optimised build's tests
# together with the Windows builds' under Wine, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, an optimised Clang build,
# builds for aarch64, s390x and i686 Linux with their tests under qemu, a
# plain build as a user or distribution would make it (warnings not errors,
# sanitizers in CMAKE_CXX_FLAGS), the fuzz targets for a minute each, and the
# coverage of src/ by the tests.
#
# Every step runs, whatever an earlier one gave; each prints its name, when it
# started and how long it took, and says it is still running when it has
# printed nothing for 30 s. The command ends with a table of the steps and
# the tests that failed, and exits 1 if any step failed. Each step's output is
# also kept in build/test-logs/.
set -uo pipefail
cd "$(dirname "$0")/.."

logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
steps=()
results=()
durations=()
began=$SECONDS

# Passes a step's output through as it comes, and says the step is still at
# work whenever it has printed nothing for 30 s.
keep_talking() {
    local name=$1 since=$2 line pending="" status
    while :; do
        IFS= read -r -t 30 line
        status=$?
        if [ "$status" -eq 0 ]; then
            printf '%s\n' "$pending$line"
            pending=""
            continue
        fi
        if [ "$status" -le 128 ]; then
            [ -n "$pending$line" ] && printf '%s\n' "$pending$line"
            return 0
        fi
        # A line the timeout cut off waits for its end, to go out whole.
        pending+=$line
        printf '... %s still running, %d s so far\n' "$name" $((SECONDS - since))
    done
}

# step NAME COMMAND...: runs the command, whatever earlier steps gave.
step() {
    local name=$1 since=$SECONDS status
    shift
    local log="$logs/$((${#steps[@]} + 1))-$name.log"
    printf '\n=== %s: started at %s, %d s into the run\n' "$name" "$(date +%T)" $((SECONDS - began))
    "$@" 2>&1 | tee "$log" | keep_talking "$name" "$since"
    status=${PIPESTATUS[0]}
    steps+=("$name")
    durations+=($((SECONDS - since)))
    if [ "$status" -eq 0 ]; then
        results+=(passed)
    else
        results+=("failed ($status)")
    fi
    printf '=== %s: %s in %d s\n' "$name" "${results[-1]}" "${durations[-1]}"
}

# The optimised build's unit and quick tests ran in the quick step, on the
# same programs: here it runs the others, with the Windows builds'.
release_and_windows() {
    cmake --preset release-and-windows && cmake --build --preset release-and-windows &&
        ctest --preset release-and-windows --label-exclude '^(unit|quick)$'
}
plain() {
    cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" &&
        cmake --build build/plain && ctest --test-dir build/plain --output-on-failure
}

step packages scripts/install-packages.sh
# Every tool a test needs is now installed: a test that finds one missing
# fails rather than skips.
export VORN_REQUIRE_TOOLS=1

step quick cmake --workflow --preset quick
step example scripts/run-example.sh
step style scripts/check-style.sh
step paths scripts/check-paths.sh
step win32 cmake --workflow --preset win32
step win64 cmake --workflow --preset win64
step win-arm64 cmake --workflow --preset win-arm64
step arm64-wine scripts/arm64-wine-root.sh build/arm64-wine-root
step release-and-windows release_and_windows
for preset in sanitize clang aarch64 s390x i686-linux; do
    step "$preset" cmake --workflow --preset "$preset"
done
step plain plain
step fuzz scripts/fuzz.sh 60
step coverage scripts/coverage.sh

printf '\n%-18s %-12s %6s\n' step result time
failed=0
for i in "${!steps[@]}"; do
    printf '%-18s %-12s %4d s\n' "${steps[$i]}" "${results[$i]}" "${durations[$i]}"
done
printf '%-18s %-12s %4d s\n' all "" $((SECONDS - began))
for i in "${!steps[@]}"; do
    [ "${results[$i]}" = passed ] && continue
    failed=1
    log="$logs/$((i + 1))-${steps[$i]}.log"
    printf '\n%s failed; its output is in %s.\n' "${steps[$i]}" "$log"
    # CTest lists the tests that failed; for anything else, the step's last lines.
    if grep -q '^The following tests FAILED:' "$log"; then
        sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" | grep -v '^Errors'
    else
        tail -n 15 "$log"
    fi
done
exit "$failed"
