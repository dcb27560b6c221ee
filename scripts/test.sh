#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the fuzz targets
# for a minute each, the coverage of src/ by the tests, an optimised native
# build together with the 32-bit Windows build under Wine, and a native build
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

scripts/fuzz.sh 60
scripts/coverage.sh

cmake --preset win32
cmake --build --preset win32

cmake --preset release -DVORN_WINDOWS_BUILD_DIR="$PWD/build/win32"
cmake --build --preset release
ctest --preset release

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
