#!/usr/bin/env bash
# random.txt as something other than a readable, writable regular file: the run starts at once,
# warns once on standard error, and prints the same dialogue as a run that found no file (or,
# when only writing fails, as a run with that file). Usage: run-seed-file.sh BINARY.
set -u
bin=$1
root=$(mktemp -d)
chmod 755 "$root"
trap 'chmod -R u+w "$root"; rm -rf "$root"' EXIT
failed=0
dialogue='x=rand
rand
'

# As root, permissions do not stop writing: the unwritable case runs as nobody.
as_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

run() { # DIRECTORY -> out, err, status in that directory
    local dir=$1
    shift
    (cd "$dir" && printf '%s' "$dialogue" | timeout 10 "$@" "$bin" >"$dir.out" 2>"$dir.err")
    echo $? >"$dir.status"
}

expect() { # NAME DIRECTORY EXPECTED-OUT STDERR-PATTERN
    local name=$1 dir=$2 expected=$3 pattern=$4
    if [ "$(cat "$dir.status")" != 0 ]; then
        echo "$name: exit status $(cat "$dir.status") (124 is a hang)"
        failed=1
    fi
    if ! cmp -s "$expected" "$dir.out"; then
        echo "$name: standard output differs from the usual dialogue"
        diff "$expected" "$dir.out" | head -n 10
        failed=1
    fi
    if [ "$(wc -l <"$dir.err")" != 1 ] || ! grep -q "$pattern" "$dir.err"; then
        echo "$name: expected one warning matching '$pattern' on standard error, got:"
        cat "$dir.err"
        failed=1
    fi
}

# The usual dialogues: no file (seed 0), and a file holding 5 (seed 6).
mkdir "$root/absent" "$root/five"
echo 5 >"$root/five/random.txt"
run "$root/absent"
run "$root/five"
for usual in absent five; do
    if [ -s "$root/$usual.err" ] || [ "$(cat "$root/$usual.status")" != 0 ]; then
        echo "the usual run ($usual) failed:"
        cat "$root/$usual.err"
        failed=1
    fi
done
[ "$(cat "$root/five/random.txt")" = 6 ] || { echo "random.txt not advanced to 6"; failed=1; }

mkdir "$root/fifo" "$root/directory" "$root/dangling" "$root/unwritable"
mkfifo "$root/fifo/random.txt"
mkdir "$root/directory/random.txt"
ln -s "$root/nowhere" "$root/dangling/random.txt"
echo 5 >"$root/unwritable/random.txt"
chmod 555 "$root/unwritable"

run "$root/fifo"
expect "FIFO" "$root/fifo" "$root/absent.out" "random.txt: not a regular file"
run "$root/directory"
expect "directory" "$root/directory" "$root/absent.out" "random.txt: not a regular file"
run "$root/dangling"
expect "dangling link" "$root/dangling" "$root/absent.out" "random.txt: not a regular file"
run "$root/unwritable" "${as_user[@]}"
expect "unwritable" "$root/unwritable" "$root/five.out" "cannot write random.txt"

# What stood there is left as it was.
[ -p "$root/fifo/random.txt" ] || { echo "the FIFO was replaced"; failed=1; }
[ -d "$root/directory/random.txt" ] || { echo "the directory was replaced"; failed=1; }
[ -L "$root/dangling/random.txt" ] || { echo "the link was replaced"; failed=1; }
[ "$(cat "$root/unwritable/random.txt")" = 5 ] || { echo "the unwritable file changed"; failed=1; }
ls "$root"/*/random.txt.* >/dev/null 2>&1 && { echo "a temporary file was left"; failed=1; }
exit $failed
