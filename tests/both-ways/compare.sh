#!/usr/bin/env bash
# Runs one input with an environment variable at each of its settings: the whole output,
# hidden-variable numbers and exit statistics included, must be the same every time, and so
# must the exit status (NAME.status, 0 when absent). NAME.random is placed as random.txt first.
# Used for young collection (VELMORA_YOUNG_COLLECTION: 1, 0, and "check", which compares every
# young collection with the whole one) and compiled scans (VELMORA_FAST_SCAN: 1, 0).
set -u
bin=$1
input=$(realpath "$2")
variable=$3
shift 3
base=${input%.in}
want=0
[ -f "$base.status" ] && want=$(cat "$base.status")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=""
for mode in "$@"; do
    mkdir "$work/$mode"
    [ -f "$base.random" ] && cp "$base.random" "$work/$mode/random.txt"
    (cd "$work/$mode" && env "$variable=$mode" "$bin" <"$input" >"$work/$mode.txt" 2>"$work/$mode.err")
    status=$?
    if [ "$status" != "$want" ]; then
        echo "exit status $status with $variable=$mode:"
        head -n 20 "$work/$mode.err"
        exit 1
    fi
    if [ -z "$first" ]; then
        first=$mode
    elif ! cmp -s "$work/$first.txt" "$work/$mode.txt"; then
        echo "$variable=$mode changes the output of $input:"
        diff -u "$work/$first.txt" "$work/$mode.txt" | head -n 80
        exit 1
    fi
done
grep -q "Number of Collected" "$work/$first.txt" || { echo "no statistics"; exit 1; }
