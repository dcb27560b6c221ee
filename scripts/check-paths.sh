#!/usr/bin/env bash
# Fails when a document or a comment names a file of the project that does
# not exist, in README.md, docs/, the manual page and every source, build and
# script file git tracks:
# - a path that begins with one of the project's top folders, or one of its
#   top files, must exist;
# - a bare file name (`platform_posix.cpp`) must be the name of a file git
#   tracks.
# Not checked: a path into a build folder (after a variable, "build/" or
# another folder's name), a pattern (with *, < or >), a header in angle
# brackets, a name in quotes (a file a test makes), and the files a build or
# CPack writes.
set -euo pipefail
cd "$(dirname "$0")/.."

sources=(-- '*.md' '*.1' '*.cpp' '*.h' '*.c' '*.cmake' '*.cmake.in' '*.sh' '*CMakeLists.txt'
         '.ci/*' '.clang-tidy')
tops='(?:src|tests|testing|bench|fuzz|scripts|cmake|packaging|docs|man|example|\.ci)'
top_files='(?:README\.md|CMakeLists\.txt|CMakePresets\.json)'
written_by_a_build='^(CPackConfig\.cmake|CPackSourceConfig\.cmake|cpack_environment\.cmake|windows_target\.cmake)$'
tracked_names=$(git ls-files | sed 's|.*/||' | sort -u)
missing=0

found() {
    git ls-files -z "${sources[@]}" | xargs -0 grep -noP "$1" || true
}

while IFS=: read -r file line path; do
    case "$path" in *'*'* | *'<'* | *'>'*) continue ;; esac
    if [ ! -e "$path" ]; then
        echo "$file:$line names $path, which does not exist" >&2
        missing=1
    fi
done < <(found "(?<![\\w/.\$}{*-])(?:$tops/[\\w./-]*[\\w/]|$top_files)")

while IFS=: read -r file line name; do
    [[ "$name" =~ $written_by_a_build ]] && continue
    if ! grep -qxF "$name" <<<"$tracked_names"; then
        echo "$file:$line names $name, which is no file of the project" >&2
        missing=1
    fi
done < <(found "(?<![\\w/.\$}{*<\"-])[\\w-]+\\.(?:cpp|h|c|cmake|sh|in|toml)\\b(?![\\w/-])")

[ "$missing" -eq 0 ] || exit 1
echo "every file named in the documents and the sources exists"
