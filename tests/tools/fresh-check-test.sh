#!/usr/bin/env bash
# tools/fresh-check.sh leaves nothing behind: not when its command fails, not
# when it is interrupted. Each case makes a real root (about a minute).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d /var/tmp/voxtra-fresh-test.XXXXXX)
trap 'rm -rf --one-file-system "$dir" "$dir.log"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The commands' sleeps last a time no other process on the machine sleeps
# for, so that looking for them finds only this test's.
long=$(( 86400000 + $$ * 10 ))

# Nothing of a check may stay: no root, no mount, no process of its command.
nothing_left() {  # CASE SECONDS
    [ -z "$(ls -A "$dir")" ] || fail "$1: left in $dir: $(ls -A "$dir")"
    ! findmnt -rn -o TARGET | grep -q "^$dir" || fail "$1: still mounted under $dir"
    ! pgrep -fx "sleep $2" >/dev/null || fail "$1: a process of the command outlived it"
}

# A command that fails, leaving a process behind: its status is the check's.
status=0
VOXTRA_FRESH_DIR=$dir "$root/tools/fresh-check.sh" \
    bash -c "sleep $((long + 1)) & test -d /root/3dvoxtra/.git && findmnt /proc >/dev/null && exit 3" \
    >"$dir.log" 2>&1 || status=$?
[ $status -eq 3 ] || { cat "$dir.log"; fail "a failing command: status $status, not 3"; }
nothing_left "a failing command" $((long + 1))
echo "PASS a failing command: status 3, nothing left"

# Interrupted while its command runs.
VOXTRA_FRESH_DIR=$dir "$root/tools/fresh-check.sh" \
    bash -c "sleep $((long + 2)) & touch /started; sleep $((long + 3))" >"$dir.log" 2>&1 &
check=$!
for _ in $(seq 1 300); do
    ls "$dir"/voxtra-fresh.*/started >/dev/null 2>&1 && break
    sleep 0.5
done
ls "$dir"/voxtra-fresh.*/started >/dev/null 2>&1 || { cat "$dir.log"; fail "the command never started"; }
kill -TERM $check
status=0
wait $check || status=$?
[ $status -eq 143 ] || { cat "$dir.log"; fail "interrupted: status $status, not 143"; }
nothing_left "interrupted" $((long + 2))
nothing_left "interrupted" $((long + 3))
echo "PASS interrupted: status 143, nothing left"
