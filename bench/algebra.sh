#!/usr/bin/env bash
# Times the algebra's heavy lines as whole runs beside ginsh, maxima and python3 with sympy,
# each where installed:
#   bash bench/algebra.sh build-bench/velmora
# Every row is a file of the same work for each program. Each program also runs its row's
# file without the timed lines (its start-up, and the matrix or names the row sets up), and
# the row's figure is the difference: seconds of the work alone, the median of RUNS
# interleaved runs. The last columns are velmora's ratio to the fastest peer and to each; a
# run that fails or takes longer than BENCH_TIMEOUT seconds shows as "(limit)". Then the peak
# resident memory of each program's runs with the work.
set -euo pipefail
velmora=$(realpath "$1")
runs=${RUNS:-11}
timeout_s=${BENCH_TIMEOUT:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_NUMERIC=C

# The python3 on PATH may be one without sympy; the system's own may have it.
sympy=""
for py in python3 /usr/bin/python3; do
    if command -v "$py" >/dev/null && "$py" -c 'import sympy' 2>/dev/null; then
        sympy=$(command -v "$py")
        break
    fi
done
programs=(velmora)
command -v ginsh >/dev/null && programs+=(ginsh)
command -v maxima >/dev/null && programs+=(maxima)
[ -n "$sympy" ] && programs+=(sympy)

command_of() {
    case $1 in
    velmora) echo "$velmora -t" ;;
    ginsh) echo ginsh ;;
    maxima) echo "maxima --very-quiet" ;;
    sympy) echo "$sympy -" ;;
    esac
}
# One timed run; prints seconds, or nothing when the program failed or ran out of time. A
# velmora line that fails writes its report to standard error, and counts as failed.
run_once() { # program input
    local start end status
    start=$EPOCHREALTIME
    # shellcheck disable=SC2046 # the command is a program and its flags
    timeout "$timeout_s" /usr/bin/time -f '%M' -o mem.txt $(command_of "$1") <"$2" >/dev/null \
        2>err.txt && status=0 || status=$?
    end=$EPOCHREALTIME
    if [ "$1" = velmora ] && [ -s err.txt ]; then return 0; fi
    [ "$status" = 0 ] || return 0
    awk "BEGIN{printf \"%.4f\", $end - $start}"
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END{if (NR) print (NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

# Each program's files for a row: NAME.PROGRAM holds the setup and the work, NAME-base.PROGRAM
# the setup alone. The setup is SETUP.PROGRAM, in each program's own words (none when missing);
# the work is NAME.work.PROGRAM, given in velmora's words and rewritten for the others by
# words(), or in each program's own.
words() { # program: velmora's lines on standard input, the program's on standard output
    case $1 in
    velmora) cat ;;
    ginsh) sed -e 's/\bln(/log(/g; s/$/;/' ;;
    maxima) sed -e 's/\bln(/log(/g; s/$/;/' ;;
    sympy) sed -e 's/\^/**/g; s/\bln(/log(/g' ;;
    esac
}
write_row() { # name program setup-file work-file
    local name=$1 p=$2 pre="" post=""
    case $p in
    velmora) post='exit' ;;
    ginsh) post='quit;' ;;
    maxima) pre='display2d:false$' ;;
    sympy) pre='import sys
if hasattr(sys, "set_int_max_str_digits"): sys.set_int_max_str_digits(0)
from sympy import *
x, y, z, u, v, w = symbols("x y z u v w")' ;;
    esac
    {
        if [ -n "$pre" ]; then echo "$pre"; fi
        if [ -f "$3.$p" ]; then cat "$3.$p"; fi
        if [ -n "$post" ]; then echo "$post"; fi
    } >"$name-base.$p"
    {
        if [ -n "$pre" ]; then echo "$pre"; fi
        if [ -f "$3.$p" ]; then cat "$3.$p"; fi
        cat "$4.$p"
        if [ -n "$post" ]; then echo "$post"; fi
    } >"$name.$p"
}

declare -A net=() peak=()
row_names=()
row_labels=()
# Runs a row whose files are written: RUNS rounds, each program's work then its setup alone.
run_row() { # name label
    local name=$1 p t b
    declare -A a=() s=()
    row_names+=("$name")
    row_labels+=("$2")
    for _ in $(seq 1 "$runs"); do
        for p in "${programs[@]}"; do
            [ -f "$name.$p" ] || continue
            [ "${a[$p]-}" = failed ] && continue
            t=$(run_once "$p" "$name.$p")
            if [ -z "$t" ]; then a[$p]=failed && continue; fi
            read -r kib <mem.txt
            [ "$kib" -gt "${peak[$name,$p]:-0}" ] && peak[$name,$p]=$kib
            b=$(run_once "$p" "$name-base.$p")
            a[$p]="${a[$p]-} $t" s[$p]="${s[$p]-} $b"
        done
    done
    for p in "${programs[@]}"; do
        if [ ! -f "$name.$p" ]; then
            net[$name,$p]=-
        elif [ "${a[$p]-}" = failed ]; then
            net[$name,$p]="(limit)"
        else
            net[$name,$p]=$(awk -v t="$(echo "${a[$p]}" | median)" -v b="$(echo "${s[$p]}" | median)" \
                'BEGIN{d = t - b; printf "%.4f", d < 0 ? 0 : d}')
        fi
    done
}
# Writes the same work for every program from velmora's lines.
same_work() { # name setup-file: the work on standard input
    local name=$1 p
    cat >"$name.work"
    for p in "${programs[@]}"; do
        if [ "$p" = sympy ]; then
            # Python prints only what it is asked to.
            words sympy <"$name.work" | sed -e 's/^\(.*\)$/print(\1)/' >"$name.work.sympy"
        else
            words "$p" <"$name.work" >"$name.work.$p"
        fi
        write_row "$name" "$p" "$2" "$name.work"
    done
}
# Like same_work, each program's own lines: "program<TAB>line" on standard input.
own_work() { # name setup-file
    local name=$1 p
    cat >"$name.all"
    for p in "${programs[@]}"; do
        grep -q "^$p	" "$name.all" || continue
        sed -n "s/^$p	//p" "$name.all" >"$name.work.$p"
        write_row "$name" "$p" "$2" "$name.work"
    done
}
# A 12 x 12 integer matrix, the same for every program; velmora's lines stay within 299
# characters, so its rows are named first.
awk 'BEGIN { srand(12); for (r = 0; r < 12; r++) { s = ""
        for (c = 0; c < 12; c++) s = s (c ? "," : "") int(rand() * 199) - 99
        print "r" sprintf("%c", 97 + r) "=[" s "]" } }' >matrix-rows
{
    cat matrix-rows
    echo "M=[$(cut -d= -f1 matrix-rows | paste -sd,)]"
} >matrix.vm
{
    sed -e 's/$/$/' -e 's/=/:/' matrix-rows
    echo "M:matrix($(cut -d= -f1 matrix-rows | paste -sd,))\$"
} >matrix.mx
for p in "${programs[@]}"; do
    case $p in
    # velmora reads a minus right after "[" or "," as no sign.
    velmora) sed -e 's/\(-[0-9]*\)/(\1)/g' matrix.vm >"matrix.$p" ;;
    ginsh) echo "M=[$(sed 's/^r.=//' matrix-rows | paste -sd,)];" >"matrix.$p" ;;
    maxima) cp matrix.mx "matrix.$p" ;;
    sympy) echo "M=Matrix([$(sed 's/^r.=//' matrix-rows | paste -sd,)])" >"matrix.$p" ;;
    esac
done

echo 'expand((x+y+z+1)^20)' | same_work expand none
run_row expand 'expand((x+y+z+1)^20)'
echo 'factor(x^60-1)' | same_work factor none
run_row factor 'factor(x^60-1)'
own_work factorial none <<'ROW'
velmora	exact(factorial(2000))
ginsh	factorial(2000);
maxima	2000!;
sympy	print(factorial(2000))
ROW
run_row factorial 'exact(factorial(2000))'
own_work pi none <<'ROW'
velmora	approx(pi, 10000)
ginsh	Digits=10000;
ginsh	evalf(Pi);
maxima	fpprec:10000$
maxima	bfloat(%pi);
sympy	print(N(pi, 10000))
ROW
run_row pi 'approx(pi, 10000)'
# The matrix is set up in the base run, so only the determinant is timed.
for p in "${programs[@]}"; do
    case $p in
    velmora) echo 'det(M)' ;;
    ginsh) echo 'determinant(M);' ;;
    maxima) echo 'determinant(M);' ;;
    sympy) echo 'print(M.det())' ;;
    esac >"det.work.$p"
    write_row det "$p" matrix det.work
done
run_row det 'det of a 12x12 integer matrix'
own_work taylor none <<'ROW'
velmora	taylor(exp(sin(x)), x, 0, 20)
ginsh	series(exp(sin(x)),x==0,21);
maxima	taylor(exp(sin(x)),x,0,20);
sympy	print(series(exp(sin(x)), x, 0, 21))
ROW
run_row taylor 'taylor(exp(sin(x)), x, 0, 20)'

# The table: seconds of each row's work alone, and velmora's ratio to the fastest peer and
# to each.
echo "algebra workloads: seconds of the work alone (the run less its start-up and setup),"
echo "median of $runs interleaved runs"
printf '%-32s' workload
for p in "${programs[@]}"; do printf ' %10s' "$p"; done
printf ' %10s' vm/fastest
for p in "${programs[@]:1}"; do printf ' %10s' "vm/$p"; done
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%.2fx", a / b; else printf "-" }'; }
for k in "${!row_names[@]}"; do
    n=${row_names[$k]}
    printf '%-32s' "${row_labels[$k]}"
    best=""
    for p in "${programs[@]}"; do
        v=${net[$n,$p]--}
        printf ' %10s' "$v"
        [ "$p" = velmora ] && continue
        if [[ $v =~ ^[0-9.]+$ ]] && { [ -z "$best" ] || awk "BEGIN{exit !($v < $best)}"; }; then best=$v; fi
    done
    printf ' %10s' "$(ratio "${net[$n,velmora]--}" "${best:-x}")"
    for p in "${programs[@]:1}"; do printf ' %10s' "$(ratio "${net[$n,velmora]--}" "${net[$n,$p]--}")"; done
    echo
done
echo
echo "peak resident memory of the runs with the work: MiB, the largest of the runs"
printf '%-32s' workload
for p in "${programs[@]}"; do printf ' %10s' "$p"; done
echo
for k in "${!row_names[@]}"; do
    n=${row_names[$k]}
    printf '%-32s' "${row_labels[$k]}"
    for p in "${programs[@]}"; do
        v=${peak[$n,$p]-}
        if [ -n "$v" ]; then printf ' %10.1f' "$(awk "BEGIN{print $v / 1024}")"; else printf ' %10s' -; fi
    done
    echo
done
echo
echo "start-up and setup alone: seconds, as above"
for p in "${programs[@]}"; do
    t=""
    for _ in $(seq 1 "$runs"); do t="$t $(run_once "$p" "expand-base.$p")"; done
    printf '%-32s %10s\n' "$p" "$(echo "$t" | median)"
done

