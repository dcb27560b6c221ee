#!/usr/bin/env bash
# Fails when the manual page renders with any warning.
set -euo pipefail
. "$(dirname "$0")/package_checks.sh"
needs groff
warnings=$(groff -ww -z -man "$1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }
