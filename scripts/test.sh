#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test: an optimised
# build, and a build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh

for preset in release sanitize; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
