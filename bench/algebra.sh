#!/usr/bin/env bash
# Times the algebra's heavy lines as whole runs (best of RUNS, wall seconds and peak memory)
# beside ginsh, maxima and python3 with sympy where they are installed:
#   bash bench/algebra.sh build-bench/velmora
# Each run is one line and exit, so start-up is in every figure alike.
set -euo pipefail
velmora=$(realpath "$1")
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# name | velmora line | ginsh line | maxima line | sympy line
rows=(
    "expand|expand((x+y+z+1)^20)|expand((x+y+z+1)^20);|expand((x+y+z+1)^20)\$|expand((x+y+z+1)**20)"
    "factor|factor(x^60-1)|factor(x^60-1);|factor(x^60-1)\$|factor(x**60-1)"
    "factorial|exact(factorial(2000))|factorial(2000);|factorial(2000)\$|factorial(2000)"
    "digits of pi|approx(pi, 10000)|Digits=10000; evalf(Pi);|fpprec:10000\$ bfloat(%pi)\$|N(pi, 10000)"
    "det 12x12|det(M)|determinant(M);|determinant(M)\$|M.det()"
    "taylor|taylor(exp(sin(x)), x, 0, 20)|series_to_poly(series(exp(sin(x)),x==0,21));|taylor(exp(sin(x)),x,0,20)\$|series(exp(sin(x)),x,0,21)"
)

# A 12 x 12 integer matrix, the same for every program.
matrix_rows=()
for r in $(seq 0 11); do
    row=()
    for c in $(seq 0 11); do row+=($(((r * 7 + c * 13 + r * c) % 19 - 9))); done
    matrix_rows+=("$(IFS=,; echo "${row[*]}")")
done
# Velmora reads lines of up to 299 characters: the rows one by one, named ra to rl, with each
# negative entry in brackets (a minus after "[" or "," is no sign there).
vm_matrix=""
names=(ra rb rc rd re rf rg rh ri rj rk rl)
for r in $(seq 0 11); do
    vm_matrix+="${names[$r]}=[$(echo "${matrix_rows[$r]}" | sed -E 's/(^|,)(-[0-9]+)/\1(\2)/g')]"$'\n'
done
vm_matrix+="M=[$(IFS=,; echo "${names[*]}")]"
gi_matrix="[$(printf '[%s],' "${matrix_rows[@]}" | sed 's/,$//')]"
mx_matrix="matrix($(printf '[%s],' "${matrix_rows[@]}" | sed 's/,$//'))"
py_matrix="Matrix([$(printf '[%s],' "${matrix_rows[@]}" | sed 's/,$//')])"

measure() { # label input-file command...
    local label=$1 input=$2 best="" mem=0 start end secs kib
    shift 2
    for _ in $(seq 1 "$runs"); do
        start=$EPOCHREALTIME
        if ! /usr/bin/time -f '%M' -o time.txt timeout "${BENCH_TIMEOUT:-120}" "$@" <"$input" \
            >/dev/null 2>&1; then
            printf '%-28s %12s\n' "$label" "(limit)"
            return
        fi
        end=$EPOCHREALTIME
        secs=$(awk "BEGIN{printf \"%.4f\", $end - $start}")
        read -r kib <time.txt
        if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; fi
        [ "$kib" -gt "$mem" ] && mem=$kib
    done
    printf '%-28s %10s s %10d KiB\n' "$label" "$best" "$mem"
}

have_sympy=0
command -v python3 >/dev/null && python3 -c 'import sympy' 2>/dev/null && have_sympy=1

echo "workload                     wall (best)   peak memory"
for row in "${rows[@]}"; do
    IFS='|' read -r name vm gi mx py <<<"$row"
    printf '%s\n%s\nexit\n' "$vm_matrix" "$vm" >vm.in
    measure "velmora $name" vm.in "$velmora" -q -t
    [ -n "${SHOW:-}" ] && "$velmora" -q -t <vm.in | tail -c 100
    if command -v ginsh >/dev/null; then
        printf 'M=%s;\n%s\nquit;\n' "matrix($gi_matrix)" "$gi" >gi.in
        measure "ginsh $name" gi.in ginsh
    fi
    if command -v maxima >/dev/null; then
        printf 'M:%s$\n%s\n' "$mx_matrix" "$mx" >mx.in
        measure "maxima $name" mx.in maxima --very-quiet
    fi
    if [ "$have_sympy" = 1 ]; then
        printf 'from sympy import *\nx=symbols("x")\ny,z=symbols("y z")\nM=%s\n%s\n' \
            "$py_matrix" "$py" >py.py
        measure "python3 sympy $name" py.py python3 -
    fi
done
