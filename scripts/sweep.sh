#!/usr/bin/env bash
# Checks every answer: the counter at every bound from 0 to 2147483647 for the
# seven digit sets of a run, then the number text of every 32-bit value. Any
# options are passed to the counter sweep (for example --all-sets).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target vorn_sweep vorn_text_sweep >/dev/null

build/release/tests/sweep/vorn-sweep "$@"
build/release/tests/sweep/vorn-text-sweep
