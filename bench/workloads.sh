#!/usr/bin/env bash
# Times whole runs of velmora beside bc -l and python3 on three workloads: start-up and quit,
# a 2000-line script, and a 10^6-sample trapezoid integral of sin(x)*x^2 over [0, 1], the last
# also against the same sum as a compiled loop (the second argument). Prints wall time (best of
# RUNS) and peak resident memory.
#
# Then start-up beside every installed peer, the deepest chain, and the session workloads at
# 16,000 and 64,000 lines (SESSION_SIZES), beside ginsh, bc -l and python3 -i
# where installed: medians of RUNS interleaved runs, the ratios to each peer, and the growth
# exponent between the two sizes (1 is linear). A run that fails or takes longer than
# BENCH_TIMEOUT seconds shows as "(limit)".
set -euo pipefail
velmora=$(realpath "$1")
reference=${2:+$(realpath "$2")}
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
if [ -n "$reference" ]; then
    measure "compiled loop integral" "$reference" /dev/null
    awk -v ns="$("$reference" --ns)" 'BEGIN{printf "compiled loop alone: %s ns per sample\n", ns}'
fi

# Formula workloads, beside ginsh where installed, and the integral beside the compiled loop:
# medians of RUNS interleaved runs and the ratio of velmora to each. Lines stay within
# velmora's 299 characters, so the long formulas are built in chunks, each adding to a copy
# of the last ("s=(eval(s))+x+..."); ginsh gets the same chunks.
chunks() { # first-line name terms... -> lines "name=first+t+t", then "name=(eval(name))+t+..."
    awk -v name="$1" -v first="$2" 'BEGIN {
        line = name "=" first; more = name "=(eval(" name "))"
        for (k = 3; k < ARGC; k++) {
            if (length(line) + 1 + length(ARGV[k]) > 299) { print line; line = more }
            line = line "+" ARGV[k]
        }
        print line
    }' "$@"
}
# shellcheck disable=SC2046 # one term per word
{
    chunks s x $(for _ in $(seq 2 2000); do echo x; done)
    echo 't<<simp(eval(s))'
    echo exit
} >simp-sum.vm
# shellcheck disable=SC2046
{
    chunks p x $(for k in $(seq 2 200); do echo "$k*x^$k"; done)
    echo 'd<<der(eval(p),x)'
    echo exit
} >der-poly.vm
# ginsh: the same chunks, each a sum of the last and the new terms.
# The last line first: the chunks' rule would turn its "(eval(s))" into a syntax error.
sed -e 's/^t<<simp(eval(s))$/t=s/; s/(eval(\([a-z]\)))/\1/; s/$/;/' \
    -e 's/^exit;$/quit;/' simp-sum.vm >simp-sum.gi
sed -e 's/(eval(\([a-z]\)))/\1/; s/$/;/' -e 's/^d<<der(eval(p),x);$/d=diff(p,x);/' \
    -e 's/^exit;$/quit;/' der-poly.vm >der-poly.gi
# One timed run of a command line (words) on an input file; prints seconds.
time_once() { # input command...
    local input=$1 start end
    shift
    start=$EPOCHREALTIME
    "$@" <"$input" >/dev/null 2>&1 || true
    end=$EPOCHREALTIME
    awk "BEGIN{printf \"%.4f\", $end - $start}"
}
formula_row() { # label velmora-input peer-label peer-input peer-command...
    local label=$1 vm=$2 peer=$3 input=$4 a="" b="" ta tb
    shift 4
    for _ in $(seq 1 "$runs"); do
        ta=$(time_once "$vm" "$velmora")
        tb=$(time_once "$input" "$@")
        a="$a $ta" b="$b $tb"
    done
    a=$(echo "$a" | median) b=$(echo "$b" | median)
    printf '%-34s %10s %-14s %10s %9.2fx\n' "$label" "$a" "$peer" "$b" "$(awk "BEGIN{print $a / $b}")"
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END{if (NR) print (NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

echo
echo "formula workloads: seconds, median of $runs interleaved runs"
printf '%-34s %10s %-14s %10s %10s\n' workload velmora peer seconds ratio
if command -v ginsh >/dev/null; then
    formula_row "simp of a 2000-term sum" simp-sum.vm ginsh simp-sum.gi ginsh
    formula_row "der of a 200-term polynomial" der-poly.vm ginsh der-poly.gi ginsh
fi
if [ -n "$reference" ]; then
    formula_row "10^6-sample integral" integral.vm "compiled loop" /dev/null "$reference"
fi

# Start-up and quit beside every installed peer, each reading an empty input, as medians of
# STARTUP_RUNS interleaved runs (a start-up takes a few ms, so many runs); then a chain of
# 100,000 stored definitions and its last name, and a formula that refers to itself, whose
# evaluation ends in "Recursion too deep".
startup_runs=${STARTUP_RUNS:-41}
startup_peers=()
command -v ginsh >/dev/null && startup_peers+=(ginsh)
command -v bc >/dev/null && startup_peers+=("bc -lq")
command -v python3 >/dev/null && startup_peers+=(python3)
echo
echo "start-up and quit: seconds, median of $startup_runs interleaved runs"
declare -A started=()
for _ in $(seq 1 "$startup_runs"); do
    started[velmora]="${started[velmora]-} $(time_once /dev/null "$velmora")"
    for p in "${startup_peers[@]}"; do
        # shellcheck disable=SC2086 # the command is a program and its flags
        started[$p]="${started[$p]-} $(time_once /dev/null $p)"
    done
done
vm_start=$(echo "${started[velmora]}" | median)
printf '%-34s %10s\n' "velmora" "$vm_start"
for p in "${startup_peers[@]}"; do
    t=$(echo "${started[$p]}" | median)
    printf '%-34s %10s %9.2fx\n' "$p" "$t" "$(awk "BEGIN{print $vm_start / $t}")"
done
unset started

awk 'function nm(k,  s) { s = ""; do { s = sprintf("%c", 97 + k % 26) s; k = int(k / 26) }
    while (k > 0); return "z" s }
    BEGIN { print nm(0) "=1"; for (k = 1; k < 100000; k++) print nm(k) "=" nm(k - 1) "+1";
    print nm(99999); print "exit" }' >deep-chain.vm
printf 'y = sin y\ny\nexit\n' >self-reference.vm
echo
echo "deep nesting: seconds, median of $runs runs, and the last line's answer"
for w in deep-chain self-reference; do
    times=""
    for _ in $(seq 1 "$runs"); do times="$times $(time_once "$w.vm" "$velmora" -t)"; done
    answer=$({ "$velmora" -t "$w.vm" 2>&1 || true; } | tail -n 1)
    printf '%-34s %10s  %s\n' "velmora $w" "$(echo "$times" | median)" "$answer"
done
if command -v ginsh >/dev/null; then
    sed -e 's/$/;/' -e 's/^exit;$/quit;/' deep-chain.vm >deep-chain.gi
    times=""
    for _ in $(seq 1 "$runs"); do times="$times $(time_once deep-chain.gi ginsh)"; done
    printf '%-34s %10s\n' "ginsh deep-chain" "$(echo "$times" | median)"
fi

# Session workloads. Names are "z" and letters, which none of the programs reserves.
timeout_s=${BENCH_TIMEOUT:-600}
read -r -a sizes <<<"${SESSION_SIZES:-16000 64000}"
small=${sizes[0]} large=${sizes[1]}
name() { # awk function source: the k-th name
    echo 'function nm(k,  s) { s = ""; do { s = sprintf("%c", 97 + k % 26) s; k = int(k / 26) } while (k > 0); return "z" s }'
}
peers=(velmora)
command -v ginsh >/dev/null && peers+=(ginsh)
command -v bc >/dev/null && peers+=(bc)
command -v python3 >/dev/null && peers+=(python3)
make_session() { # workload lines program -> file
    local w=$1 n=$2 p=$3 end="" pre=""
    case $p in
    velmora) end=exit ;;
    bc) pre='scale=20' ;;
    python3) pre='from math import sin' ;;
    esac
    awk -v w="$w" -v n="$n" -v p="$p" -v pre="$pre" -v end="$end" "$(name)"'
    function out(line) { print line (p == "ginsh" ? ";" : "") }
    BEGIN {
        if (pre != "") print pre
        if (w == "chain") {
            out(nm(0) "=1")
            for (k = 1; k < n; k++) out(nm(k) "=" nm(k - 1) "+1")
            out(nm(n - 1))
        } else if (w == "sum") {
            for (k = 0; k < n - 1; k++) out(nm(k) "=" k)
            s = nm(0)
            for (k = 1; k < 30; k++) s = s "+" nm(k)
            out(s)
        } else {
            f = p == "bc" ? "s" : "sin"
            for (k = 0; k < n; k++) out(f "(1.5)/(2+1)")
        }
        if (end != "") print end
    }' >"$work/$w-$n.$p"
}
command_of() {
    case $1 in
    velmora) echo "$velmora" ;;
    ginsh) echo ginsh ;;
    bc) echo "bc -lq" ;;
    python3) echo "python3 -i" ;;
    esac
}
# One timed run; prints seconds, or nothing when the program failed or ran out of time.
run_once() { # program input
    local start end status
    start=$EPOCHREALTIME
    # shellcheck disable=SC2046 # the command is a program and its flags
    timeout "$timeout_s" $(command_of "$1") <"$2" >/dev/null 2>"$work/err.txt" && status=0 || status=$?
    end=$EPOCHREALTIME
    # bc reports its variable limit on standard error and goes on; python3 -i writes its prompts
    # there.
    if [ "$status" != 0 ] || { [ "$1" = bc ] && [ -s "$work/err.txt" ]; }; then
        return 0
    fi
    awk "BEGIN{printf \"%.4f\", $end - $start}"
}

declare -A result
for w in chain sum independent; do
    for n in "$small" "$large"; do
        for p in "${peers[@]}"; do make_session "$w" "$n" "$p"; done
        declare -A times=()
        for _ in $(seq 1 "$runs"); do
            for p in "${peers[@]}"; do
                # A program that failed once is not run again at this size.
                [ "${times[$p]-}" = failed ] && continue
                t=$(run_once "$p" "$work/$w-$n.$p")
                if [ -z "$t" ]; then times[$p]=failed; else times[$p]="${times[$p]-} $t"; fi
            done
        done
        for p in "${peers[@]}"; do
            if [ "${times[$p]-}" = failed ]; then
                result[$w,$n,$p]=""
            else
                result[$w,$n,$p]=$(echo "${times[$p]-}" | median)
            fi
        done
        unset times
    done
done

echo
echo "session workloads: seconds, median of $runs interleaved runs"
printf '%-12s %6s' workload lines
for p in "${peers[@]}"; do printf ' %10s' "$p"; done
for p in "${peers[@]:1}"; do printf ' %12s' "vm/$p"; done
echo
for w in chain sum independent; do
    for n in "$small" "$large"; do
        printf '%-12s %6s' "$w" "$n"
        for p in "${peers[@]}"; do
            v=${result[$w,$n,$p]}
            printf ' %10s' "${v:-(limit)}"
        done
        for p in "${peers[@]:1}"; do
            a=${result[$w,$n,velmora]} b=${result[$w,$n,$p]}
            if [ -n "$a" ] && [ -n "$b" ]; then
                printf ' %11.2fx' "$(awk "BEGIN{print $a / $b}")"
            else
                printf ' %12s' -
            fi
        done
        echo
    done
    printf '%-12s %6s' "$w" growth
    for p in "${peers[@]}"; do
        a=${result[$w,$small,$p]} b=${result[$w,$large,$p]}
        if [ -n "$a" ] && [ -n "$b" ]; then
            printf ' %10.2f' "$(awk "BEGIN{print log($b / $a) / log($large / $small)}")"
        else
            printf ' %10s' -
        fi
    done
    echo
done
