#!/usr/bin/env bash
# The ARM64 vorn.exe against the Linux program, input by input: a few hundred
# vorn.in files of every form (the manual's examples of inputs, bounds at the
# edges of the range and at random, every base prefix and sign, separators,
# malformed and missing numbers, a first line longer than a read), each run
# by both in a fresh folder; the exit status, the report and vorn.out must be
# the same bytes. The ARM64 program runs under Wine for ARM64 through LOADER
# (tests/windows/arm64-wine.sh), which CTest starts this with only where it
# can run (its --available).
# usage: arm64_differential.sh LOADER LINUX_PROGRAM EXE SOURCE_DIR
set -euo pipefail
loader=$1 linux=$2 exe=$3 source=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The inputs, one folder each: the manual's examples, then generated ones.
/usr/bin/python3 - "$scratch/cases" "$source/man/vorn.1.md" <<'PYTHON'
import os
import random
import re
import sys

cases, manual = sys.argv[1], sys.argv[2]
inputs = []
for line in open(manual, encoding="utf-8"):
    found = re.match(r"^- (`([^`]*)`|\(empty\)): ", line)
    if found:
        text = found.group(2) or ""
        inputs.append(re.sub(r"\\([0-7]{1,3}|.)", lambda m: chr(int(m.group(1), 8))
                             if m.group(1)[0] in "01234567" else
                             {"r": "\r", "n": "\n", "t": "\t"}.get(m.group(1), m.group(1)),
                             text).encode("latin-1"))
generator = random.Random(20261230)
edges = [0, 1, 2, 9, 10, 99, 100, 309, 1000, 2147483646, 2147483647, -1, -2147483647,
         -2147483648]
for _ in range(60):
    a, b = generator.choice(edges), generator.choice(edges)
    inputs.append(f"{a} {b}\r\n".encode())
for _ in range(80):
    a = generator.randint(-2**31, 2**31 - 1)
    b = generator.randint(-2**31, 2**31 - 1)
    inputs.append(f"{min(a, b)} {max(a, b)}\n".encode())
for _ in range(60):
    value = generator.randint(0, 2**32 - 1)
    form = generator.choice(["${:X}", "${:x}", "%{:b}", "&{:o}", "-${:X}", "+&{:o}"])
    inputs.append(f"{form.format(value)} {generator.randint(0, 10**6)}\r\n".encode())
separators = [" ", "\t", "\r\n", "\n", "\r", "  \t\n"]
for _ in range(40):
    inputs.append((generator.choice(separators) + str(generator.randint(0, 10**5))
                   + generator.choice(separators) + str(generator.randint(0, 10**7))
                   + generator.choice(separators) + "rest of the line").encode())
for text in ["", " ", "\r\n", "5", "5\n", "x 1", "1 x", "--1 2", "$ 1", "%2 1", "&8 1",
             "2147483648 1", "1 -2147483649", "$100000000 1", "1,2", "\xef\xbb\xbf1 2",
             " " * 300 + "1 100", "1" + "\n" * 300 + "100", "0" * 298 + "12 1",
             "1 100 " + "x" * 400 + "\nnext"]:
    inputs.append(text.encode("latin-1"))
for number, data in enumerate(inputs):
    folder = os.path.join(cases, str(number))
    os.makedirs(folder)
    with open(os.path.join(folder, "vorn.in"), "wb") as file:
        file.write(data)
print(len(inputs), "inputs")
PYTHON

# What a run left: its exit status, its report and vorn.out, as bytes.
outcome() {
    local folder=$1 status=$2
    printf 'status %s, report %s, vorn.out %s\n' "$status" "$(od -An -tx1 "$folder/report" | tr -d ' \n')" \
        "$( [ -f "$folder/vorn.out" ] && od -An -tx1 "$folder/vorn.out" | tr -d ' \n' || echo none)"
}

cp -r "$scratch/cases" "$scratch/linux"
for folder in "$scratch"/linux/*/; do
    status=0
    (cd "$folder" && "$linux" >report </dev/null) || status=$?
    outcome "$folder" "$status" >"$folder/outcome"
done

for folder in "$scratch"/cases/*/; do
    status=0
    (cd "$folder" && "$loader" "$exe" >report </dev/null) || status=$?
    echo "$status" >"$folder/status"
done

differences=0
count=0
for folder in "$scratch"/cases/*/; do
    name=$(basename "$folder")
    count=$((count + 1))
    got=$(outcome "$folder" "$(cat "$folder/status")")
    expected=$(cat "$scratch/linux/$name/outcome")
    if [ "$got" != "$expected" ]; then
        differences=$((differences + 1))
        echo "input $name ($(od -An -c "$folder/vorn.in" | head -n 2 | tr -s ' ')):" >&2
        echo "  ARM64 under Wine: $got" >&2
        echo "  Linux:            $expected" >&2
    fi
done
echo "$count inputs, $differences differences between the ARM64 vorn.exe under Wine and the Linux program"
[ "$differences" -eq 0 ]
