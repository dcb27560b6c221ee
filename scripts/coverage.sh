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

# A run that a test interrupts while it writes its profile leaves that
# profile cut short: it is left out, and the merge fails only where no
# profile reads.
llvm-profdata merge -sparse --failure-mode=all build/coverage/profiles/*.profraw \
    -o build/coverage/tests.profdata
objects=(build/coverage/vorn)
for test in build/coverage/tests/*_test; do
    objects+=(-object "$test")
done
llvm-cov report "${objects[@]}" -instr-profile=build/coverage/tests.profdata src/
