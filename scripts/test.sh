#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the style checks,
# the check that every file the documents and comments name exists,
# the fuzz targets for a minute each, the coverage of src/ by the tests, an
# optimised native build together with the 32-bit Windows build under Wine, a
# native build under AddressSanitizer and UndefinedBehaviorSanitizer, an
# optimised Clang build, builds for aarch64, s390x and i686 Linux with their
# tests under qemu, and a plain build as a user or distribution would make it,
# with warnings not treated as errors and sanitizers in CMAKE_CXX_FLAGS.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh
# Every tool a test needs is now installed: a test that finds one missing
# fails rather than skips.
export VORN_REQUIRE_TOOLS=1

scripts/check-style.sh
scripts/check-paths.sh
scripts/fuzz.sh 60
scripts/coverage.sh

cmake --workflow --preset win32
cmake --workflow --preset release-and-win32
cmake --workflow --preset sanitize
cmake --workflow --preset clang
for target in aarch64 s390x i686-linux; do
    cmake --workflow --preset "$target"
done

cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake --build build/plain
ctest --test-dir build/plain --output-on-failure
