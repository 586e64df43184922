#!/usr/bin/env bash
# A read that fails is no end of input: it is reported with its source on standard error and
# the run ends with status 1, after what was read before it. Usage: run-read-errors.sh BINARY.
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir folder
failed=0

# check NAME STATUS OUT ERR COMMAND...: standard output, standard error and status as given.
check() {
    local name=$1 status=$2 out=$3 err=$4
    shift 4
    "$@" >actual.out 2>actual.err
    local got=$?
    [ "$got" = "$status" ] || { echo "$name: exit status $got, expected $status"; failed=1; }
    [ "$(cat actual.out)" = "$out" ] || { echo "$name: printed '$(cat actual.out)'"; failed=1; }
    [ "$(cat actual.err)" = "$err" ] || { echo "$name: reported '$(cat actual.err)'"; failed=1; }
}

check "a folder as standard input" 1 "" \
    "velmora: cannot read standard input: Is a directory" \
    "$bin" -t <folder
check "standard input closed" 1 "2" \
    "velmora: cannot read standard input: Bad file descriptor" \
    "$bin" -t -e 1+1 - <&-
check "a folder as standard input, then more" 1 "3" \
    "velmora: cannot read standard input: Is a directory" \
    "$bin" -t -e 1+2 - -e 'exit' <folder
# The dialogue prints what it always prints at the end of input; only the status tells.
"$bin" </dev/null >usual.out 2>/dev/null
check "the dialogue on a folder" 1 "$(cat usual.out)" \
    "velmora: cannot read standard input: Is a directory" \
    "$bin" <folder
exit $failed
