#!/usr/bin/env bash
# Runs the end-to-end cases once more where a user may run them: from a copy of
# the build's programs in a folder closed to other users (0700, as a home
# folder is) whose path holds a space, under umask 077, in a time zone far
# from UTC, and in a UTF-8 locale other than C where one is installed.
# usage: run_elsewhere.sh RUNNER PROGRAM PAUSED_PROGRAM [EMULATOR...]
set -euo pipefail
runner=$1 program=$2 paused=$3
shift 3
emulator=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
private="$scratch/a private folder"
mkdir -m 0700 "$private"
cp "$runner" "$program" "$paused" "$private/"

umask 077
export TZ=Asia/Tokyo
locale=$(locale -a 2>/dev/null | grep -iE '\.utf-?8$' | grep -v '^C\.' | head -n 1 || true)
export LC_ALL=${locale:-C.UTF-8}
echo "from '$private', umask $(umask), TZ=$TZ, LC_ALL=$LC_ALL"
cd "$private"
"${emulator[@]}" "./$(basename "$runner")" --paused-program="$private/$(basename "$paused")" \
    -- "${emulator[@]}" "$private/$(basename "$program")"
