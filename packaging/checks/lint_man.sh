#!/usr/bin/env bash
# Fails when the manual page renders with any warning, its tables included,
# or when man itself warns of it; and when, as man shows it at 80 columns,
# an example of inputs is not shown as the manual writes its bytes (blanks
# stretched by justification), a word is hyphenated at a line's end, or a
# blank line stands inside a list.
# usage: lint_man.sh PAGE MANUAL_SOURCE
set -euo pipefail
page=$1 manual=$2
. "$(dirname "$0")/package_checks.sh"
needs groff man col
# In a UTF-8 locale, whatever the caller's, so that the page shows and the
# checks below read a bullet and a hyphen as the characters they look for.
export LC_ALL=C.UTF-8
warnings=$(groff -t -ww -z -man "$page" 2>&1; MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }

shown=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -bx)
# Each item of a list on a line of its own, its continued lines joined: an
# item begins at the text's indentation (7 columns) with its bullet, and
# goes on at 9.
items=$(awk '/^       • / { if (item != "") print item; item = substr($0, 8); next }
             item != "" && /^         [^ ]/ { item = item " " substr($0, 10); next }
             { if (item != "") print item; item = "" }
             END { if (item != "") print item }' <<<"$shown")
# The bytes of each example of inputs, as the manual writes them.
# shellcheck disable=SC2016 # the backquotes are the manual's own
examples=$(sed -n 's/^- `\([^`]*\)`: .*/\1/p' "$manual")
[ -n "$examples" ] || fail "the manual has no examples of inputs"
while IFS= read -r bytes; do
    grep -qF -- "• $bytes: " <<<"$items" || fail "the page does not show the example \`$bytes\` as the manual writes it"
done <<<"$examples"

hyphenated=$(awk 'prev ~ /[[:alpha:]]‐$/ && $0 ~ /^ *[[:lower:]]/ { print prev; print $0 } { prev = $0 }' <<<"$shown")
[ -z "$hyphenated" ] || fail "the page hyphenates a word at a line's end: $hyphenated"

inside=$(awk '/^$/ { blank = 1; next }
              blank && /^       • / && (last ~ /^       • / || last ~ /^         [^ ]/) { print last; print $0 }
              { blank = 0; last = $0 }' <<<"$shown")
[ -z "$inside" ] || fail "the page has a blank line inside a list: $inside"
echo "the page renders without a warning and shows every example as written, at 80 columns"
