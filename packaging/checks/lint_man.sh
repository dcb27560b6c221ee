#!/usr/bin/env bash
# Fails when the manual page renders with any warning, its tables included,
# or when man itself warns of it.
set -euo pipefail
. "$(dirname "$0")/package_checks.sh"
needs groff man
warnings=$(groff -t -ww -z -man "$1" 2>&1; MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }
