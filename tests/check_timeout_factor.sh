#!/usr/bin/env bash
# Configures the tests twice afresh, once without VORN_TIMEOUT_FACTOR and
# once with 3, builds one unit test program in each so that its cases are
# found, and requires that CTest gives every test of the second three times
# the timeout it has in the first: the tables' rows and the GoogleTest cases
# alike. Neither is the build under test, whose own CTest log a listing of
# its tests would replace.
# Skips (77) where Debian's Python, which reads CTest's listing, is missing,
# unless VORN_REQUIRE_TOOLS says every tool is installed.
# usage: check_timeout_factor.sh SOURCE_DIR GENERATOR C_COMPILER CXX_COMPILER
set -euo pipefail
source=$1 generator=$2 c_compiler=$3 cxx_compiler=$4
if [ ! -x /usr/bin/python3 ]; then
    [ -z "${VORN_REQUIRE_TOOLS:-}" ] || { echo "FAIL: /usr/bin/python3 is missing" >&2; exit 1; }
    echo "SKIP: /usr/bin/python3 is missing"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# configured NAME CMAKE_OPTION...: the tests of a fresh build, as JSON.
configured() {
    local name=$1
    shift
    cmake -S "$source" -B "$scratch/$name" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" "$@" \
        >"$scratch/$name.log" 2>&1 \
        || { cat "$scratch/$name.log" >&2; echo "FAIL: the configure $name failed" >&2; exit 1; }
    cmake --build "$scratch/$name" --target digit_count_test >"$scratch/$name.log" 2>&1 \
        || { tail -n 20 "$scratch/$name.log" >&2; echo "FAIL: digit_count_test did not build" >&2; exit 1; }
    ctest --test-dir "$scratch/$name" --show-only=json-v1 >"$scratch/$name.json"
}
configured plain
configured tripled -DVORN_TIMEOUT_FACTOR=3

/usr/bin/python3 - "$scratch/plain.json" "$scratch/tripled.json" <<'PYTHON'
import json, sys

def timeouts(path):
    found = {}
    for test in json.load(open(path))["tests"]:
        if test["name"].endswith("_NOT_BUILT"):  # GoogleTest's stand-in for a program not built
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        found[test["name"]] = properties.get("TIMEOUT")
    return found

plain, tripled = timeouts(sys.argv[1]), timeouts(sys.argv[2])
wrong = [f"{name} is a test of one configure only" for name in sorted(set(plain) ^ set(tripled))]
for name in sorted(set(plain) & set(tripled)):
    if plain[name] is None or tripled[name] != 3 * plain[name]:
        wrong.append(f"{name}: {tripled[name]} s with a factor of 3, {plain[name]} s without")
cases = [name for name in tripled if name.startswith("CountContaining.")]
if not cases:
    wrong.append("no GoogleTest case of digit_count_test was found")
if wrong:
    sys.exit("FAIL: " + "\n      ".join(wrong))
print(f"each of the {len(tripled)} tests, {len(cases)} GoogleTest cases among them, "
      f"has three times its timeout with a factor of 3")
PYTHON
