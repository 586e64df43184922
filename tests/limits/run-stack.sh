#!/usr/bin/env bash
# The stack. Under a small stack limit and a small address space a run starts and works, and
# input nests as deep as that stack allows, ending in "Recursion too deep" beyond it; a limit
# too small to run at all is refused with one message and status 2. With the usual limits a
# chain of 100,000 stored definitions evaluates its last name, while a formula that refers to
# itself still ends in "Recursion too deep". Usage: run-stack.sh BINARY SANITIZED(0|1).
# The address sanitizer cannot start under such limits, and its larger frames reach the
# guard's budget long before 100,000 levels: its build skips this test.
set -u
bin=$(realpath "$1")
sanitized=$2
[ "$sanitized" = 1 ] && exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

fail() {
    echo "$1"
    failed=1
}

# A chain za=1, zb=za+1, ... of n names, then the last name.
chain() {
    awk -v n="$1" 'function nm(k,  s) { s = ""; do { s = sprintf("%c", 97 + k % 26) s;
        k = int(k / 26) } while (k > 0); return "z" s }
        BEGIN { print nm(0) "=1"; for (k = 1; k < n; k++) print nm(k) "=" nm(k - 1) "+1";
        print nm(n - 1) }'
}
chain 1000 >chain-1000.in
chain 100000 >chain-100000.in
printf 'y = sin y\ny\n' >self.in
printf '1+1\nx=[1,2]\nx*2\nexit\n' >dialogue.in

# Runs the binary under the limits (KiB of address space and of stack) with the rest of the
# arguments; its output lands in out, err and status.
limited() {
    local space=$1 stack=$2
    shift 2
    (ulimit -v "$space" && ulimit -s "$stack" && exec "$bin" "$@") >out 2>err
    echo $? >status
}

limited 400000 512 -t -e 1+1
[ "$(cat out)" = 2 ] || fail "small limits: -e 1+1 printed '$(cat out)'"
[ "$(cat status)" = 0 ] || fail "small limits: -e 1+1 ended with status $(cat status)"
[ -s err ] && fail "small limits: standard error: $(head -c 300 err)"

"$bin" <dialogue.in >expected 2>/dev/null
(ulimit -v 400000 && ulimit -s 512 && exec "$bin") <dialogue.in >out 2>err
[ $? = 0 ] || fail "small limits: the dialogue did not end with status 0"
cmp -s expected out || fail "small limits: the dialogue printed other bytes than without limits"

limited 400000 512 -t chain-1000.in
[ "$(tail -n 1 out)" = 1000 ] || fail "small limits: a chain of 1000 gave '$(tail -n 1 out)'"
limited 400000 512 -t chain-100000.in
grep -q 'chain-100000.in:100001: Recursion too deep' err ||
    fail "small limits: a chain of 100,000 did not end in Recursion too deep: $(tail -c 300 err)"
[ "$(cat status)" = 1 ] || fail "small limits: the deep chain ended with status $(cat status)"

limited 400000 64 -t -e 1+1
[ -s out ] && fail "tiny stack: standard output: $(head -c 300 out)"
[ "$(cat status)" = 2 ] || fail "tiny stack: status $(cat status), not 2"
[ "$(cat err)" = "velmora: a stack of 64 KiB is too small: at least 128 KiB is needed" ] ||
    fail "tiny stack: standard error: $(head -c 300 err)"

# The chain needs a stack limit of 64 MiB, which only a hard limit below it withholds.
hard=$(ulimit -H -s)
if [ "$hard" = unlimited ] || [ "$hard" -ge 65536 ]; then
    "$bin" -t chain-100000.in >out 2>err
    [ "$(tail -n 1 out)" = 100000 ] || fail "a chain of 100,000 gave '$(tail -n 1 out)'"
    [ -s err ] && fail "a chain of 100,000: standard error: $(tail -c 300 err)"
else
    echo "the chain of 100,000 is not tried: the hard stack limit is $hard KiB"
fi
"$bin" -t self.in >out 2>err
[ "$(cat err)" = "velmora: self.in:2: Recursion too deep: " ] ||
    fail "y = sin y: standard error: $(head -c 300 err)"
exit $failed
