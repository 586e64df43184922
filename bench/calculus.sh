#!/usr/bin/env bash
# Times the calculus builtins on three workloads beside python3 with sympy and maxima, where
# installed: 300 random integrands of the covered forms, 100 random quartics solved, and a 6x6
# linear system. Prints the median wall time of RUNS runs for each program; a run that fails or
# takes longer than BENCH_TIMEOUT seconds shows as "(limit)".
set -euo pipefail
velmora=$(realpath "$1")
runs=${RUNS:-3}
limit=${BENCH_TIMEOUT:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_NUMERIC=C

# The same random formulas for every program, written in Velmora's syntax; the peers' spellings
# are derived from it (ln is log, ^ is ** for python).
RANDOM=2027
nonzero() { local v=0; while [ "$v" = 0 ]; do v=$((RANDOM % 7 - 3)); done; echo "$v"; }
term() {
    local c=$((RANDOM % 9 + 1)) a b m
    a=$(nonzero)
    b=$((RANDOM % 7 - 3))
    m=$((RANDOM % 3 + 1))
    case $((RANDOM % 10)) in
    0) echo "$c*x^($((RANDOM % 7 - 2)))" ;;
    1) echo "$c*exp($a*x+$b)" ;;
    2) echo "$c*sin($a*x+$b)" ;;
    3) echo "$c*cos($a*x+$b)" ;;
    4) echo "$c/(x-$((RANDOM % 9 + 1)))" ;;
    5) echo "($a*x+$b)/(x^2+$((RANDOM % 6 + 1)))" ;;
    6) echo "x^$m*exp($a*x)" ;;
    7) echo "x^$m*sin($a*x)" ;;
    8) echo "x^$m*ln(x)" ;;
    *) echo "$c*x*exp(x^2)" ;;
    esac
}
integrands=()
for _ in $(seq 1 300); do
    integrands+=("$(term)+$(term)")
done
quartics=()
for _ in $(seq 1 100); do
    quartics+=("x^4+$((RANDOM % 19 - 9))*x^3+$((RANDOM % 19 - 9))*x^2+$((RANDOM % 19 - 9))*x+$((RANDOM % 19 + 1))")
done
# Names of letters alone: velmora reads no digit in a name.
names=(u v w x y z)
equations=()
for row in 1 2 3 4 5 6; do
    e=""
    for column in 0 1 2 3 4 5; do
        e="$e+$((RANDOM % 19 - 9))*${names[$column]}"
    done
    equations+=("${e#+}-$((RANDOM % 50))")
done
python_of() { sed -e 's/\^/**/g' -e 's/ln(/log(/g'; }
maxima_of() { sed -e 's/ln(/log(/g'; }

{
    for e in "${integrands[@]}"; do echo "integrate($e, x)"; done
    echo exit
} >integrals.vm
{
    echo 'from sympy import *'
    echo 'x = symbols("x", real=True)'
    for e in "${integrands[@]}"; do echo "integrate($e, x)"; done | python_of
} >integrals.py
{
    for e in "${integrands[@]}"; do echo "integrate($e, x)\$"; done | maxima_of
} >integrals.mac
{
    for e in "${quartics[@]}"; do echo "solve($e, x)"; done
    echo exit
} >quartics.vm
{
    echo 'from sympy import *'
    echo 'x = symbols("x")'
    for e in "${quartics[@]}"; do echo "solve($e, x)"; done | python_of
} >quartics.py
{
    for e in "${quartics[@]}"; do echo "allroots($e)\$"; done
} >quartics.mac
system=$(IFS=,; echo "${equations[*]}")
unknowns="u,v,w,x,y,z"
printf 'solve([%s], [%s])\nexit\n' "$system" "$unknowns" >system.vm
printf 'from sympy import *\nu,v,w,x,y,z = symbols("u v w x y z")\nlinsolve([%s], [%s])\n' \
    "$(echo "$system" | python_of)" "$unknowns" >system.py
printf 'linsolve([%s], [%s])$\n' "$system" "$unknowns" >system.mac

# Velmora reads no "+-", and no sign right after "[" or ",".
sed -i 's/+-/-/g' ./*.vm ./*.py ./*.mac
sed -i -e 's/\[-/[0-/g' -e 's/,-/,0-/g' ./*.vm

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END{if (NR) print (NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
time_of() { # input command... -> seconds of the median run, or (limit)
    local input=$1 times="" start end
    shift
    for _ in $(seq 1 "$runs"); do
        start=$EPOCHREALTIME
        if ! timeout "$limit" "$@" <"$input" >/dev/null 2>&1; then
            echo "(limit)"
            return
        fi
        end=$EPOCHREALTIME
        times="$times $(awk -v s="$start" -v e="$end" 'BEGIN{printf "%.3f", e - s}')"
    done
    echo "$times" | median
}

have_sympy=0
python3 -c 'import sympy' 2>/dev/null && have_sympy=1
have_maxima=0
command -v maxima >/dev/null && have_maxima=1

printf '%-28s %10s %10s %10s\n' workload velmora sympy maxima
for w in integrals quartics system; do
    v=$(time_of "$w.vm" "$velmora" -q)
    s="-"
    [ "$have_sympy" = 1 ] && s=$(time_of "$w.py" python3)
    m="-"
    [ "$have_maxima" = 1 ] && m=$(time_of "$w.mac" maxima -q --very-quiet)
    printf '%-28s %10s %10s %10s\n' "$w" "$v" "$s" "$m"
done
