#!/usr/bin/env bash
# Runs killed at random moments of their start-up leave no temporary seed file behind once the
# next run has started; a temporary that a run is writing now, or any other name, is left alone.
# Usage: run-killed-starts.sh BINARY.
set -u
bin=$1
work=$(mktemp -d)
# A start killed before it is exec'd is still this shell, with this trap: only the shell itself
# cleans up.
trap '[ "$BASHPID" = "$$" ] && rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

for i in $(seq 200); do
    "$bin" -q </dev/null >/dev/null 2>&1 &
    pid=$!
    sleep "0.00$((RANDOM % 10))"
    if ((i % 2)); then kill -KILL "$pid" 2>/dev/null; else kill -TERM "$pid" 2>/dev/null; fi
    wait "$pid" 2>/dev/null
done
left=$(ls -A | grep -c '^random\.txt\.')
echo "temporaries left by 200 killed starts: $left"

# Beside them: one as a killed run leaves it, one a run is writing now (locked), a fresh one,
# and names of another pattern.
touch -d '1 minute ago' random.txt.Locked random.txt.bak random.txt.ABCDEFG random.txt.Stale0
have_flock=0
if command -v flock >/dev/null; then
    have_flock=1
    flock random.txt.Locked sleep 30 &
    holder=$!
    sleep 0.2
fi
sleep 2.2 # what the killed runs left is now old enough
touch random.txt.Fresh0
"$bin" -q </dev/null >/dev/null 2>"$work.err" || { echo "the next start failed"; failed=1; }
[ -s "$work.err" ] && { echo "the next start warned:"; cat "$work.err"; failed=1; }
rm -f "$work.err"
[ "$have_flock" = 1 ] && kill "$holder" 2>/dev/null

expected="random.txt.ABCDEFG random.txt.Fresh0 random.txt.bak"
[ "$have_flock" = 1 ] && expected="random.txt.ABCDEFG random.txt.Fresh0 random.txt.Locked random.txt.bak"
actual=$(ls -A | grep '^random\.txt\.' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
    echo "after the next start: '$actual', expected '$expected'"
    failed=1
fi
[ -f random.txt ] || { echo "random.txt is missing"; failed=1; }
exit $failed
