#!/usr/bin/env bash
# A write to standard output that fails ends the run with status 1 and one message on standard
# error: a full disk, and a closed pipe with SIGPIPE ignored. Usage: run-output-errors.sh BINARY.
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
lines=$(printf '1+1\n%.0s' $(seq 200))

expect() { # NAME STATUS
    local name=$1 status=$2
    if [ "$status" != 1 ]; then
        echo "$name: exit status $status, expected 1"
        failed=1
    fi
    if [ "$(wc -l <"$work/err")" != 1 ] || ! grep -q 'cannot write to standard output' "$work/err"; then
        echo "$name: expected one message on standard error, got:"
        head -n 5 "$work/err"
        failed=1
    fi
}

(cd "$work" && printf '%s\n' "$lines" | timeout 10 "$bin" >/dev/full 2>"$work/err")
expect "/dev/full" $?

# In every mode: values only, lines given here, and the texts of --help and --version.
for options in "-t -e 1+1" "-q -e 1+1" "--help" "--version"; do
    # shellcheck disable=SC2086 # the options are words
    (cd "$work" && timeout 10 "$bin" $options </dev/null >/dev/full 2>"$work/err")
    expect "$options on /dev/full" $?
done
# A closed standard output fails as a full one does.
(cd "$work" && timeout 10 "$bin" -t -e 1+1 </dev/null >&- 2>"$work/err")
expect "closed standard output" $?

# The reader is gone before the first line arrives; with SIGPIPE ignored the writes fail with
# EPIPE instead of ending the process.
(cd "$work" && trap '' PIPE &&
    { sleep 1; printf '%s\n' "$lines"; } | timeout 10 "$bin" 2>"$work/err" | true
    exit "${PIPESTATUS[1]}")
expect "closed pipe" $?
exit $failed
