#!/usr/bin/env bash
# Runs one transcript: NAME.in goes to the program's standard input in a fresh working
# directory; standard output and the exit status must equal NAME.out (and NAME.status, 0 when
# absent); given as a FILE argument (outside hostile/) it must print the same. Optional:
# NAME.random is placed as random.txt first, NAME.random-after is compared with random.txt
# afterwards; NAME.env holds VAR=value words for the environment. With VELMORA_UPDATE_GOLDEN=1
# the expected files are rewritten.
set -u
bin=$1
input=$2
base=${input%.in}
expected=$base.out
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No start-up file of the machine's user: NAME.env names one where a case wants it.
unset VELMORA_INIT
export XDG_CONFIG_HOME="$work/no-config"

[ -f "$base.random" ] && cp "$base.random" "$work/random.txt"
settings=()
[ -f "$base.env" ] && read -r -a settings <"$base.env"
(cd "$work" && env "${settings[@]}" "$bin" <"$input" >"$work/actual" 2>"$work/stderr")
status=$?
want_status=0
[ -f "$base.status" ] && want_status=$(cat "$base.status")

if [ "${VELMORA_UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$work/actual" "$expected"
    [ -f "$base.random-after" ] && cp "$work/random.txt" "$base.random-after"
    exit 0
fi

failed=0
if ! cmp -s "$expected" "$work/actual"; then
    echo "output differs from $expected (trailing blanks shown as ·):"
    diff -u <(sed "s/ \+$/&·/" "$expected") \
            <(sed 's/ \+$/&·/' "$work/actual") | head -n 200
    failed=1
fi
if [ "$status" != "$want_status" ]; then
    echo "exit status $status, expected $want_status"
    failed=1
fi
if [ -f "$base.random-after" ] && ! cmp -s "$base.random-after" "$work/random.txt"; then
    echo "random.txt holds '$(cat "$work/random.txt" 2>/dev/null)', expected '$(cat "$base.random-after")'"
    failed=1
fi
# The same lines given as a FILE argument print the same bytes. The hostile transcripts, some
# of which run for seconds, and those that fill memory, are read by the same code and run once.
case $input in
*/hostile/* | */limits/*) ;;
*)
    rm -f "$work/random.txt"
    [ -f "$base.random" ] && cp "$base.random" "$work/random.txt"
    (cd "$work" && env "${settings[@]}" "$bin" "$input" >"$work/as-file" 2>>"$work/stderr")
    if ! cmp -s "$work/actual" "$work/as-file"; then
        echo "as a FILE argument the output differs from standard input's:"
        diff -u "$work/actual" "$work/as-file" | head -n 50
        failed=1
    fi
    ;;
esac
if [ -s "$work/stderr" ]; then
    echo "standard error:"
    head -n 50 "$work/stderr"
    grep -qE 'Sanitizer|runtime error' "$work/stderr" && failed=1
fi
exit $failed
