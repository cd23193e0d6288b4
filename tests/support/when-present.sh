#!/bin/sh
# Runs a test's command only where what it needs is there; otherwise ends
# with 77, which CTest counts as skipped.
#
#   when-present.sh FILE REASON COMMAND [ARG...]
[ -e "$1" ] || { echo "SKIP: $2"; exit 77; }
shift 2
exec "$@"
