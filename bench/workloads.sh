#!/usr/bin/env bash
# Times whole runs of velmora beside bc -l and python3 on three workloads: start-up and quit,
# a 2000-line script, and a 10^6-sample trapezoid integral of sin(x)*x^2 over [0, 1].
# Prints wall time (best of RUNS) and peak resident memory.
set -euo pipefail
velmora=$(realpath "$1")
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Workloads.
echo exit >startup.vm
: >startup.bc
echo 'pass' >startup.py
{
    for i in $(seq 1 500); do
        echo "a=$i.5"
        echo "b=a*2+3"
    done
    for i in $(seq 1 1000); do echo "sin(b)/(a+$i)"; done
    echo exit
} >script.vm
{
    echo 'scale=20'
    for i in $(seq 1 500); do
        echo "a=$i.5"
        echo "b=a*2+3"
    done
    for i in $(seq 1 1000); do echo "s(b)/(a+$i)"; done
} >script.bc
{
    echo 'from math import sin'
    for i in $(seq 1 500); do
        echo "a=$i.5"
        echo "b=a*2+3"
    done
    for i in $(seq 1 1000); do echo "print(sin(b)/(a+$i))"; done
} >script.py
printf 'setmode(scanquality, 1000000)\nnint(sin(x)*x^2, x, 0, 1)\nexit\n' >integral.vm
cat >integral.bc <<'BC'
scale=20
n=1000000
h=1/n
t=0
p=0
s=0
for (i=1; i<=n; i++) { t=i*h; y=s(t)*t^2; s=s+(y+p)*h/2; p=y }
s
BC
cat >integral.py <<'PY'
from math import sin
n = 1000000
h = 1.0 / n
p = 0.0
s = 0.0
for i in range(1, n + 1):
    t = i * h
    y = sin(t) * t * t
    s += (y + p) * h * 0.5
    p = y
print(s)
PY

# GNU time's own wall clock counts in hundredths, too coarse for a start-up of a few ms; the
# shell's clock brackets the run instead (GNU time's start included, the same for every program).
export LC_NUMERIC=C
measure() { # name command input
    local best="" mem=0 start end secs kib
    for _ in $(seq 1 "$runs"); do
        start=$EPOCHREALTIME
        # shellcheck disable=SC2086 # the command is a program and its flags
        /usr/bin/time -f '%M' -o "$work/time.txt" $2 <"$3" >/dev/null
        end=$EPOCHREALTIME
        secs=$(awk "BEGIN{printf \"%.4f\", $end - $start}")
        read -r kib <"$work/time.txt"
        if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; fi
        [ "$kib" -gt "$mem" ] && mem=$kib
    done
    printf '%-22s %10s s %10d KiB\n' "$1" "$best" "$mem"
}

echo "workload               wall (best)   peak memory"
for w in startup script integral; do
    measure "velmora $w" "$velmora" "$w.vm"
    if command -v bc >/dev/null; then measure "bc -l $w" "bc -lq" "$w.bc"; fi
    if command -v python3 >/dev/null; then measure "python3 $w" "python3" "$w.py"; fi
done
