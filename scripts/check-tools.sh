#!/usr/bin/env bash
# Fails when the scripts, the CMake files or the tests name a program that
# scripts/install-packages.sh does not install: every word of those files
# (comments left out) that is a program on Debian's own PATH, or the absolute
# path of one, must belong to a package the install script names, to one
# that those need (their Depends and Pre-Depends, without alternatives, and
# so on down), or to one that every Debian 12 system has (Essential, or of
# Priority required, which debootstrap's minimal root holds). So a machine
# that happens to have a program the list lacks fails this check where the
# tests would pass.
# Run after the packages are installed: a word that names no program here is
# taken for a word.
set -euo pipefail
cd "$(dirname "$0")/.."

# Words of the tests' messages, or arguments (git init, list(GET), -x c++),
# that are also the names of programs the tests never run.
not_run="GET as c++ cpp file free gcc init less look make node patch size top write"

# The packages the install script installs: those it names and, down from
# them, every package they need in any case.
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Depends}, ${Pre-Depends}\n' | awk '
    NR == FNR { sub(/:.*/, ""); wanted[$0] = 1; next }
    {
        needs[$1] = ""
        n = split(substr($0, length($1) + 2), items, ",")
        for (i = 1; i <= n; i++) {
            if (items[i] ~ /\|/) continue
            sub(/\(.*/, "", items[i]); sub(/:any/, "", items[i]); gsub(/ /, "", items[i])
            if (items[i] != "") needs[$1] = needs[$1] " " items[i]
        }
    }
    END {
        for (package in wanted) queue[++last] = package
        for (first = 1; first <= last; first++) {
            n = split(needs[queue[first]], next_ones, " ")
            for (i = 1; i <= n; i++)
                if (!(next_ones[i] in wanted)) { wanted[next_ones[i]] = 1; queue[++last] = next_ones[i] }
        }
        for (package in wanted) print package
    }' <(scripts/install-packages.sh --list) -)
system_path=/usr/sbin:/usr/bin:/sbin:/bin

# What the test command runs: the scripts, the build and test sources; not
# the documents, the benchmarks a user runs by hand or the fuzz corpus.
mapfile -t sources < <(git ls-files -- .ci scripts cmake packaging src testing tests fuzz \
    CMakeLists.txt CMakePresets.json ':!fuzz/corpus')

# Every word outside a comment: shell, CMake and Python comments begin with
# #, but for a #! line; C and C++ ones with // or /*.
words() {
    local file
    for file in "${sources[@]}"; do
        case "$file" in
            *.cpp | *.h | *.c) sed -e 's|//.*||' -e 's|/\*.*\*/||' -e '/\/\*/,/\*\//d' -- "$file" ;;
            *) sed -e '1s/^#!//' -e 's/\(^\|[[:space:]]\)#.*//' -- "$file" ;;
        esac
    done | grep -oE '[A-Za-z0-9_./+-]+' | sed 's/\.*$//' | sort -u
}

# Every program the words name: WORD and its PATH, a line each.
programs() {
    local builtins word path
    builtins=" $(compgen -b | tr '\n' ' ') $(compgen -k | tr '\n' ' ') "
    while IFS= read -r word; do
        [[ " $not_run " == *" $word "* || "$builtins" == *" $word "* ]] && continue
        # A path of the project's own, as a script names its fellows.
        [[ $word == */* && $word != /* ]] && continue
        if [[ $word == /* ]]; then
            { [ -f "$word" ] && [ -x "$word" ]; } || continue
            path=$word
        else
            path=$(PATH=$system_path type -P -- "$word") || continue
        fi
        printf '%s\t%s\n' "$word" "$path"
    done < <(words)
}

# The names dpkg may know a PATH by: itself, its other name across the
# merged /usr, and the file it links to.
other_names() {
    local path=$1
    printf '%s\n' "$path" "${path/#\/usr\/bin\//\/bin\/}" "${path/#\/bin\//\/usr\/bin\/}" \
        "${path/#\/usr\/sbin\//\/sbin\/}" "${path/#\/sbin\//\/usr\/sbin\/}" "$(realpath -- "$path")"
}

mapfile -t found < <(programs)
[ ${#found[@]} -gt 0 ] || { echo "no program found in the sources: is anything installed?" >&2; exit 1; }
# One search of dpkg's lists for every name, which it reads whole each time.
declare -A holder=() installs=() seen=()
mapfile -t names < <(for entry in "${found[@]}"; do other_names "${entry#*$'\t'}"; done | sort -u)
while IFS=$'\t' read -r packages path; do
    holder[$path]=${packages%%[:,]*}
done < <(dpkg -S "${names[@]}" 2>/dev/null | grep -v '^diversion by' | sed 's|: /|\t/|')
for package in "${installed[@]}"; do
    installs[$package]=1
done

status=0
for entry in "${found[@]}"; do
    word=${entry%%$'\t'*} path=${entry#*$'\t'} package=
    while IFS= read -r name; do
        package=${holder[$name]:-}
        [ -n "$package" ] && break
    done < <(other_names "$path")
    if [ -z "$package" ]; then
        echo "the tests run $word ($path), which no Debian package holds" >&2
        status=1
        continue
    fi
    [ -n "${seen[$package]:-}" ] && continue
    seen[$package]=1
    [ -n "${installs[$package]:-}" ] && continue
    case "$(dpkg-query -W -f='${Essential}/${Priority}' "$package")" in
        yes/* | */required) continue ;;
    esac
    echo "the tests run $word ($path), from the package $package, which scripts/install-packages.sh neither names nor needs" >&2
    status=1
done
[ "$status" -eq 0 ] || exit 1
echo "each of the ${#found[@]} programs the sources name comes from a package scripts/install-packages.sh installs, or from one every Debian system has"
