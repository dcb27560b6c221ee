#!/usr/bin/env bash
# Runs the native tests in a coverage build and prints line and branch
# coverage of src/.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset coverage
cmake --build --preset coverage
rm -rf build/coverage/profiles
# Runs as the unprivileged user 65534 write their profiles here too.
mkdir -p build/coverage/profiles && chmod 1777 build/coverage/profiles
ctest --preset coverage

llvm-profdata merge -sparse build/coverage/profiles/*.profraw -o build/coverage/tests.profdata
objects=(build/coverage/vorn)
for test in build/coverage/tests/*_test; do
    objects+=(-object "$test")
done
llvm-cov report "${objects[@]}" -instr-profile=build/coverage/tests.profdata src/
