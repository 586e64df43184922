#!/usr/bin/env bash
# Numeric scans reclaim their temporaries sample by sample. The whole output, hidden-variable
# numbers and exit statistics included, must be the same as when every temporary waits for
# the end of its line.
set -u
bin=$1
input=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/on" "$work/off"
# A sanitizer report at exit (a leak) shows only in the exit status.
for mode in on off; do
    flag=1
    [ "$mode" = off ] && flag=0
    (cd "$work/$mode" && VELMORA_EARLY_RECLAIM=$flag "$bin" <"$input" >"$work/$mode.txt")
    status=$?
    [ "$status" = 0 ] || { echo "exit status $status with early reclaim $mode"; exit 1; }
done
if ! cmp -s "$work/on.txt" "$work/off.txt"; then
    echo "early reclaim changes the output of $input:"
    diff -u "$work/off.txt" "$work/on.txt" | head -n 80
    exit 1
fi
grep -q "Number of Collected" "$work/on.txt" || { echo "no statistics"; exit 1; }
