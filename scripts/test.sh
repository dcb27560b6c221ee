#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: the 32-bit Windows
# build under Wine, an optimised native build, and a native build under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

cmake --preset win32
cmake --build --preset win32

cmake --preset release -DVORN_WINDOWS_BUILD_DIR="$PWD/build/win32"
cmake --build --preset release
ctest --preset release

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
