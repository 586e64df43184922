#!/usr/bin/env bash
# Runs one command-line case: NAME.args holds the arguments, one a line, with printf's backslash
# escapes (\n for a newline inside an argument); NAME.in, when present, is standard input,
# otherwise /dev/null; NAME.env, when present, holds VAR=value words for the environment.
# Standard output, standard error and the exit status must equal NAME.out,
# NAME.err and NAME.status (empty, empty and 0 when absent). The case runs in a fresh working
# directory holding a copy of files/. With VELMORA_UPDATE_GOLDEN=1 the expected files are
# rewritten.
set -u
bin=$1
base=${2%.args}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No start-up file of the machine's user: NAME.env names one where a case wants it.
unset VELMORA_INIT
export XDG_CONFIG_HOME="$work/no-config"
cp -R "$here/files/." "$work/"

args=()
while IFS= read -r argument || [ -n "$argument" ]; do
    args+=("$(printf '%bx' "$argument")")
    args[-1]=${args[-1]%x}
done <"$base.args"
input=/dev/null
[ -f "$base.in" ] && input=$base.in
settings=()
[ -f "$base.env" ] && read -r -a settings <"$base.env"
(cd "$work" && env "${settings[@]}" "$bin" "${args[@]}" <"$input" >"$work/.stdout" 2>"$work/.stderr")
status=$?

if [ "${VELMORA_UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$work/.stdout" "$base.out"
    if [ -s "$work/.stderr" ]; then cp "$work/.stderr" "$base.err"; else rm -f "$base.err"; fi
    if [ "$status" != 0 ]; then echo "$status" >"$base.status"; else rm -f "$base.status"; fi
    exit 0
fi

failed=0
compare() { # EXPECTED-FILE ACTUAL-FILE WHAT
    local expected=$1
    [ -f "$expected" ] || expected=/dev/null
    if ! cmp -s "$expected" "$2"; then
        echo "$3 differs from $1 (trailing blanks shown as ·):"
        diff -u <(sed 's/ \+$/&·/' "$expected") <(sed 's/ \+$/&·/' "$2") | head -n 200
        failed=1
    fi
}
compare "$base.out" "$work/.stdout" "standard output"
compare "$base.err" "$work/.stderr" "standard error"
want_status=0
[ -f "$base.status" ] && want_status=$(cat "$base.status")
if [ "$status" != "$want_status" ]; then
    echo "exit status $status, expected $want_status"
    failed=1
fi
exit $failed
