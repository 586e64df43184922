#!/usr/bin/env bash
# A line that doubles what it holds, run where the system itself refuses memory (`ulimit -v`)
# long before the line's budget ends it: the line ends in "Out of memory", the next line works,
# the session ends normally. Usage: run-limits.sh BINARY SANITIZED(0|1).
# The address sanitizer reserves terabytes of address space for its shadow memory and cannot
# start under such a limit at all, so its build skips this test; it meets refused memory
# through the small VELMORA_MEMORY_LIMIT of the transcripts in tests/golden/limits instead.
set -u
bin=$1
sanitized=$2
[ "$sanitized" = 1 ] && exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Enough for the start-up, the dialogue thread's stack and a few doublings; and the budget is
# out of the way, so the refusal comes from the system.
limit_kb=800000

check() {
    local name=$1 input=$2
    (cd "$work" && ulimit -v "$limit_kb" &&
        VELMORA_MEMORY_LIMIT=64G "$bin" <"$input" >"$work/out" 2>"$work/stderr")
    local status=$?
    if [ "$status" != 0 ]; then
        echo "$name: exit status $status"
        failed=1
    fi
    if ! grep -q '^  Out of memory: $' "$work/out"; then
        echo "$name: no 'Out of memory' in the log"
        failed=1
    fi
    if ! grep -a -A2 '^>   1 + 1  \[exp\] $' "$work/out" | grep -q '^   2  \[real\] $'; then
        echo "$name: the line after the failure did not work"
        failed=1
    fi
    if ! grep -q '^Number of Collected' "$work/out"; then
        echo "$name: the session did not end normally"
        failed=1
    fi
    if [ -s "$work/stderr" ]; then
        echo "$name: standard error:"
        head -n 20 "$work/stderr"
        failed=1
    fi
}

here=$(cd "$(dirname "$0")/../golden/limits" && pwd)
check "string doubling" "$here/string-doubling.in"
check "vector doubling" "$here/vector-doubling.in"
exit $failed
