#!/usr/bin/env bash
# Configures the tests afresh with VORN_TIMEOUT_FACTOR=3, builds one unit
# test program there so that its cases are found, and requires that CTest
# gives every test there three times the timeout it has in BUILD, where the
# factor is BUILD's own (1 unless a packager set it): the tables' rows and
# the GoogleTest cases alike.
# usage: check_timeout_factor.sh SOURCE_DIR BUILD_DIR C_COMPILER CXX_COMPILER
set -euo pipefail
source=$1 build=$2 c_compiler=$3 cxx_compiler=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

factor=$(sed -n 's/^VORN_TIMEOUT_FACTOR:STRING=//p' "$build/CMakeCache.txt")
[ -n "$factor" ] || { echo "FAIL: $build/CMakeCache.txt has no VORN_TIMEOUT_FACTOR" >&2; exit 1; }
cmake -S "$source" -B "$scratch/tripled" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" \
    -DVORN_TIMEOUT_FACTOR=3 >"$scratch/configure.log" 2>&1 \
    || { cat "$scratch/configure.log" >&2; echo "FAIL: the configure with a factor of 3 failed" >&2; exit 1; }
cmake --build "$scratch/tripled" --target digit_count_test >"$scratch/build.log" 2>&1 \
    || { tail -n 20 "$scratch/build.log" >&2; echo "FAIL: digit_count_test did not build" >&2; exit 1; }
ctest --test-dir "$build" --show-only=json-v1 >"$scratch/build.json"
ctest --test-dir "$scratch/tripled" --show-only=json-v1 >"$scratch/tripled.json"

/usr/bin/python3 - "$scratch/build.json" "$scratch/tripled.json" "$factor" <<'PYTHON'
import json, sys

def timeouts(path):
    found = {}
    for test in json.load(open(path))["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        found[test["name"]] = properties.get("TIMEOUT")
    return found

own, tripled, factor = timeouts(sys.argv[1]), timeouts(sys.argv[2]), int(sys.argv[3])
wrong = []
for name, timeout in sorted(tripled.items()):
    if name.endswith("_NOT_BUILT"):  # GoogleTest's stand-in for a program not built
        continue
    if name not in own:
        wrong.append(f"{name} is not a test of the build")
    elif own[name] is None or timeout != own[name] / factor * 3:
        wrong.append(f"{name}: {timeout} s with a factor of 3, {own[name]} s with {factor}")
cases = [name for name in tripled if name.startswith("CountContaining.")]
if not cases:
    wrong.append("no GoogleTest case of digit_count_test was found with a factor of 3")
if wrong:
    sys.exit("FAIL: " + "\n      ".join(wrong))
print(f"each of the {len(tripled)} tests, {len(cases)} GoogleTest cases among them, "
      f"has three times its timeout with a factor of 3")
PYTHON
