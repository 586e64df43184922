#!/usr/bin/env bash
# Output into a file or a pipe is held in a buffer while lines run. It must not be held back
# for long, nor lost when the run is ended by a signal: what waited about 0.1 s is written while
# the next line still runs, and SIGTERM, SIGHUP and SIGINT (input not a terminal) write what is
# held before the run ends with the signal's usual status. Usage: run-ending-signals.sh BINARY.
set -u
set -m # background runs in groups of their own, with SIGINT as the default leaves it
bin=$1
work=$(mktemp -d)
trap '[ "$BASHPID" = "$$" ] && rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
# Two quick answers, then a line that runs for a minute.
long='1+1\nsetmode(scanquality,1000000000)\nnint(x^2,x,0,1)\n'

# waits up to 10 s for FILE to hold TEXT
wait_for() {
    local file=$1 text=$2
    for _ in $(seq 100); do
        [ "$(cat "$file" 2>/dev/null)" = "$text" ] && return 0
        sleep 0.1
    done
    return 1
}

# The answers come out while the long line runs; then each signal ends the run at once.
for signal in TERM HUP INT; do
    printf "$long" | "$bin" -t >"out-$signal" 2>"err-$signal" &
    job=$!
    if ! wait_for "out-$signal" $'2\n100'; then
        echo "SIG$signal: the answers did not come out while the line ran: $(cat "out-$signal")"
        failed=1
    fi
    kill -s "$signal" -- "-$job"
    start=$SECONDS
    wait "$job"
    status=$?
    want=$((128 + $(kill -l "$signal")))
    [ "$status" = "$want" ] || { echo "SIG$signal: exit status $status, expected $want"; failed=1; }
    ((SECONDS - start <= 2)) || { echo "SIG$signal: the run took $((SECONDS - start)) s to end"; failed=1; }
    [ -s "err-$signal" ] && { echo "SIG$signal: standard error: $(cat "err-$signal")"; failed=1; }
done

# The case a user meets: a timeout ends a run whose earlier answers sat in the buffer.
printf "$long" | timeout 3 "$bin" -t >out-timeout
status=$?
[ "$status" = 124 ] || { echo "timeout: exit status $status, expected 124"; failed=1; }
[ "$(cat out-timeout)" = $'2\n100' ] || { echo "timeout: printed '$(cat out-timeout)'"; failed=1; }

# Pictures too, with the statistics left out as the run was ended: the bytes up to the long
# line are those of the same lines run to their end.
printf '1+1\nsetmode(scanquality,1000000000)\n' | "$bin" >pictures-whole
printf "$long" | timeout 3 "$bin" >pictures-ended
head -n -6 pictures-whole >pictures-expected # without the prompt and the statistics
cut=$(head -c "$(stat -c %s pictures-expected)" pictures-ended)
[ "$cut" = "$(cat pictures-expected)" ] || { echo "pictures: the held output differs"; failed=1; }

# Waiting for input, nothing is held: SIGTERM ends the run at once.
mkfifo feed
"$bin" -t <feed >out-idle &
job=$!
exec 7>feed
echo '6*7' >&7
wait_for out-idle 42 || { echo "idle: the answer did not come: $(cat out-idle)"; failed=1; }
kill -TERM "$job"
start=$SECONDS
wait "$job"
status=$?
exec 7>&-
[ "$status" = 143 ] || { echo "idle: exit status $status, expected 143"; failed=1; }
((SECONDS - start <= 1)) || { echo "idle: the run took $((SECONDS - start)) s to end"; failed=1; }

# A line whose work runs in a process of its own: that process holds a copy of the held output,
# and must neither write it a second time when the signal reaches the whole group, nor outlive
# the run when the signal reaches the dialogue alone.
aside='1+1\nfactor(2^512+1)\n'
printf "$aside" | "$bin" -t >out-aside &
job=$!
group=$(ps -o pgid= -p "$job" | tr -d ' ')
wait_for out-aside 2 || { echo "aside: the answer did not come: $(cat out-aside)"; failed=1; }
sleep 0.3
kill -TERM -- "-$group"
wait "$job"
[ "$(cat out-aside)" = 2 ] || { echo "aside: the group's signal printed '$(cat out-aside)'"; failed=1; }
printf "$aside" | "$bin" -t >out-alone &
job=$!
group=$(ps -o pgid= -p "$job" | tr -d ' ')
wait_for out-alone 2 || { echo "alone: the answer did not come: $(cat out-alone)"; failed=1; }
kill -TERM "$job"
wait "$job"
sleep 0.5
# Ended, it may wait as a zombie for an init that does not reap.
if ps -eo pgid=,stat= | awk -v g="$group" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'; then
    echo "alone: the line's worker outlived the run"
    kill -KILL -- "-$group" 2>/dev/null
    failed=1
fi

# A signal the caller chose to ignore stays ignored (nohup).
(trap '' HUP && printf "$long" | exec "$bin" -t >out-ignored) &
job=$!
wait_for out-ignored $'2\n100' || { echo "ignored: no answers: $(cat out-ignored)"; failed=1; }
kill -HUP -- "-$job"
sleep 0.5
if ! kill -0 "$job" 2>/dev/null; then
    echo "ignored: SIGHUP ended a run that ignores it"
    failed=1
fi
kill -TERM -- "-$job" 2>/dev/null
wait "$job" 2>/dev/null
exit $failed
