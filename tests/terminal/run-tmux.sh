#!/usr/bin/env bash
# Drives Velmora in a real terminal (a tmux pane): types with send-keys, reads the screen with
# capture-pane. Usage: run-tmux.sh VELMORA_BINARY [ON|OFF: built with line editing]
# Exits 77 (skipped) when tmux is not installed.
set -u
bin=$1
editing=${2:-ON}
export LC_ALL=C # for grep and sed: the screen is compared byte for byte

if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed; the terminal test did not run"
    exit 77
fi

step_timeout=10 # seconds one step may wait for the screen
total_timeout=90
started=$SECONDS
socket=velmora-test-$$
scratch=$(mktemp -d)
work=$scratch/work # Velmora's working directory: nothing but random.txt may appear in it
mkdir "$work"
unset TMUX

tm() { tmux -L "$socket" -f /dev/null "$@"; }
socket_path=
cleanup() {
    tm kill-server >/dev/null 2>&1
    # The server leaves its socket file behind.
    [ -n "$socket_path" ] && rm -f "$socket_path"
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

pane=
shot=

screen() { tm capture-pane -p -J -S - -t "$pane" 2>/dev/null | sed 's/ *$//'; }
fail() {
    echo "FAIL [$pane]: $*"
    echo "--- screen ---"
    screen
    echo "--------------"
    exit 1
}

# wait_until WHAT CHECK...: polls the screen until CHECK (reading it on stdin) succeeds.
wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + step_timeout))
    while :; do
        shot=$(screen)
        if "$@" <<<"$shot"; then
            return 0
        fi
        if ((SECONDS >= deadline || SECONDS - started >= total_timeout)); then
            fail "timed out waiting for $what"
        fi
        sleep 0.1
    done
}
has_line() { grep -qaxF -- "$1"; }
has_text() { grep -qaF -- "$1"; }
only_ascii() { ! grep -qa "$(printf '[\200-\377]')"; }
# line_before TEXT LINE: the line above the line TEXT is LINE.
line_before() { [ "$(grep -axF -B1 -- "$1" | head -n 1)" = "$2" ]; }
# at_least N TEXT: N or more lines contain TEXT.
at_least() { [ "$(grep -caF -- "$2")" -ge "$1" ]; }
# last_line_is TEXT: the last line that is not empty is TEXT (the line being edited).
last_line_is() { [ "$(grep -a . | tail -n 1)" = "$1" ]; }
# The program has ended. The shell around it keeps its exit status: tmux does not always learn
# it when the pane closes first.
exited() { [ -s "$scratch/status-$pane" ]; }
exit_status() { cat "$scratch/status-$pane"; }

type_line() {
    tm send-keys -t "$pane" -l -- "$1"
    tm send-keys -t "$pane" Enter
}

# start [--piped] NAME VAR=VALUE...: a session running Velmora in the work directory, with a
# clean environment: a UTF-8 locale, no inputrc, and HOME in the work directory so that
# anything written there would show. With --piped its standard input is a pipe that stays open.
# The array bin_args, when set, holds Velmora's own arguments.
start() {
    local piped=
    if [ "$1" = --piped ]; then
        piped="sleep 600 | "
        shift
    fi
    pane=$1
    shift
    local command
    # The shell outlives a Ctrl-C to report the status; Velmora gets the default action back.
    command="trap : INT; $(printf '%q ' cd "$work")"
    command+="&& $piped env -i PATH=/usr/bin:/bin HOME=$(printf %q "$work") TERM=screen "
    command+="INPUTRC=/dev/null "
    # A sanitizer build reports as it does in the other tests.
    local variable
    for variable in ASAN_OPTIONS UBSAN_OPTIONS; do
        [ -n "${!variable:-}" ] && command+="$(printf '%q ' "$variable=${!variable}")"
    done
    command+="$(printf '%q ' "$@" "$bin" ${bin_args[@]+"${bin_args[@]}"})"
    command+="; echo \$? >$(printf %q "$scratch/status-$pane")"
    tm new-session -d -s "$pane" -x "${pane_columns:-200}" -y "${pane_rows:-50}" "$command" ||
        fail "tmux could not start"
    tm set-option -t "$pane" remain-on-exit on >/dev/null
    socket_path=$(tm display-message -p '#{socket_path}')
    wait_until "the first prompt" has_line ">"
    has_text "Type 'help' to learn how to use it" <<<"$shot" || fail "no banner"
}

# A UTF-8 terminal: the root sign in box-drawing characters, history, a long line, Ctrl-D.
start utf8 LC_ALL=C.UTF-8
type_line 'sqrt(x)'
wait_until "the root sign" at_least 1 "┤x"
has_line ">sqrt(x)" <<<"$shot" || fail "the prompt is not '>' before the typed line"
has_text "┌─" <<<"$shot" || fail "no ┌─ over the root"

if [ "$editing" = ON ]; then
    tm send-keys -t "$pane" Up
    wait_until "the recalled line" last_line_is ">sqrt(x)"
    tm send-keys -t "$pane" Enter
    wait_until "the recalled line's picture" at_least 2 "┤x"
else
    echo "note: built without line editing; history not tested"
fi

# At a terminal "help" says where to learn more, after the hint that piped output has alone.
type_line 'help'
wait_until "the help" has_line "Either enter in an equation to evaluate, or type 'exit' to quit"
if [ "$editing" = ON ]; then
    more="See 'man velmora' for the manual and 'velmora --help' for the options; Tab completes names."
else
    more="See 'man velmora' for the manual and 'velmora --help' for the options."
fi
wait_until "where to learn more" has_line "$more"
line_before "$more" "Either enter in an equation to evaluate, or type 'exit' to quit" <<<"$shot" ||
    fail "the line on where to learn more does not follow the hint"

# 299 blanks and a 7: the 7 is read as a line of its own, after a new prompt.
type_line "$(printf '%299s7' '')"
wait_until "the rest of the long line" has_line ">   7  [exp]"

tm send-keys -t "$pane" C-d
wait_until "the end of input" exited
wait_until "the statistics" has_text "Execution Info:"
line_before "Execution Info:" ">" <<<"$shot" || fail "not one newline between '>' and the statistics"
has_text "Number of Collected: " <<<"$shot" || fail "the statistics are cut short"
[ "$(exit_status)" = 0 ] || fail "exit status $(exit_status)"
leftovers=$(cd "$work" && ls -A | grep -vx random.txt)
[ -z "$leftovers" ] || fail "files written beside random.txt: $leftovers"

# ASCII lines, whatever the terminal can show.
start ascii LC_ALL=C.UTF-8 VELMORA_GLYPHS=ascii
type_line 'sqrt(x)'
wait_until "the root sign" at_least 1 "   +x"
has_text "+-" <<<"$shot" || fail "no +- over the root"
only_ascii <<<"$shot" || fail "characters beyond ASCII in ascii mode"
type_line exit
wait_until "the exit" exited
[ "$(exit_status)" = 0 ] || fail "exit status $(exit_status)"

# Ctrl-C stops a long computation: the line is reported as interrupted and the session goes on
# with its variables.
start interrupt LC_ALL=C.UTF-8
type_line 'keep=42'
wait_until "the assignment" has_text "   42  [real]"
type_line 'setmode(scanquality, 100000000)'
wait_until "the new scan quality" has_text "   100  [real]"
type_line 'nint(sin(x), x, 0, 1)'
wait_until "the integral's picture" has_text "nint(sin(x), x, 0, 1)  [exp]"
sleep 0.3
tm send-keys -t "$pane" C-c
interrupted_at=$SECONDS
wait_until "the interrupted report" has_line "Interrupted"
((SECONDS - interrupted_at <= 1)) || fail "the interrupt took $((SECONDS - interrupted_at)) s"
wait_until "a prompt after the interrupt" last_line_is ">"
type_line '1+1'
wait_until "1+1 after the interrupt" has_text "   2  [real]"
type_line 'keep'
wait_until "the variable kept" at_least 2 "   42  [real]"
exited && fail "the program ended"

# Ctrl-C reaches the compile of a long text too: the tokenizer, the compiler and the building
# of its expression, each of which runs for seconds over a text of megabytes.
type_line 's="ab"'
for _ in $(seq 20); do
    tm send-keys -t "$pane" -l 's << tostring([s,s])'
    tm send-keys -t "$pane" Enter
done
type_line 'ready=11'
wait_until "the long text" has_text "   11  [real]"
type_line 'toreal s'
wait_until "the compile's echo" has_text "toreal(s)  [exp]"
sleep 0.3
tm send-keys -t "$pane" C-c
interrupted_at=$SECONDS
wait_until "the interrupted compile" at_least 2 "Interrupted"
((SECONDS - interrupted_at <= 1)) || fail "the interrupt took $((SECONDS - interrupted_at)) s"
wait_until "a prompt after the interrupted compile" last_line_is ">"
type_line 'keep*2'
wait_until "the session after the compile" has_text "   84  [real]"

if [ "$editing" = ON ]; then
    # Ctrl-C at the prompt drops the half-typed line: "1+" is not added to the next one.
    tm send-keys -t "$pane" -l '1+'
    wait_until "the half-typed line" last_line_is ">1+"
    tm send-keys -t "$pane" C-c
    wait_until "a fresh prompt" last_line_is ">"
    type_line '2*3'
    wait_until "the next line alone" has_text "   6  [real]"
    has_text "   7  [real]" <<<"$shot" && fail "the dropped text was kept"

    # Tab completes a function's name.
    tm send-keys -t "$pane" -l 'ni'
    tm send-keys -t "$pane" Tab
    wait_until "the completed name" last_line_is ">nint"
    tm send-keys -t "$pane" C-u
    wait_until "the emptied line" last_line_is ">"
    tm send-keys -t "$pane" -l 'kee'
    tm send-keys -t "$pane" Tab
    wait_until "the completed variable" last_line_is ">keep"
    tm send-keys -t "$pane" C-u
fi
tm send-keys -t "$pane" C-d
wait_until "the end of input" exited
[ "$(exit_status)" = 0 ] || fail "exit status $(exit_status) after Ctrl-D"

# A plot fills the window's width, and no row wraps (capture-pane joins wrapped rows, so a
# joined row would be wider than the window).
widest() { LC_ALL=C.UTF-8 wc -L; }
pane_columns=100 start plot100 LC_ALL=C.UTF-8
type_line 'plot(sin(x), x, -5, 5)'
wait_until "the plot at 100 columns" has_text "  [plot]"
wait_until "the prompt after the plot" last_line_is ">"
[ "$(widest <<<"$shot")" -le 100 ] || fail "a row wider than 100 columns"
[ "$(grep -aF "┐" <<<"$shot" | widest)" -ge 90 ] || fail "the plot does not fill the width"
grep -a " 1┤" <<<"$shot" | grep -qa "$(printf '\342[\240-\243]')" || fail "no braille by the tick 1"
type_line exit
wait_until "the exit" exited
pane_columns=40 pane_rows=30 start plot40 LC_ALL=C.UTF-8 VELMORA_GLYPHS=ascii
type_line 'plot([sin(x), cos(x)], x, 0, 2*pi)'
wait_until "the plot at 40 columns" has_text "  [plot]"
wait_until "the prompt after the plot" last_line_is ">"
# The echo is as wide as it is; the plot's rows, from its frame to its key, fit.
[ "$(sed -n '/^ *+-/,/cos ( x )/p' <<<"$shot" | widest)" -le 40 ] || fail "a row wider than 40"
[ "$(sed -n '/^ *+-/,/cos ( x )/p' <<<"$shot" | wc -l)" -ge 12 ] || fail "fewer than 12 rows"
has_text "**** sin(x)" <<<"$shot" || fail "no key"
only_ascii <<<"$(grep -av $'\e' <<<"$shot")" || fail "characters beyond ASCII in ascii mode"
# Ctrl-C in a plot of a slow function.
type_line 'setmode(scanquality, 1000000)'
wait_until "the new scan quality" has_text "   100  [real]"
type_line 'plot(nint(sin(t)*x, t, 0, 1), x, 0, 1)'
wait_until "the slow plot's echo" has_text "plot(nint("
sleep 0.3
tm send-keys -t "$pane" C-c
interrupted_at=$SECONDS
wait_until "the interrupted plot" has_line "Interrupted"
((SECONDS - interrupted_at <= 1)) || fail "the interrupt took $((SECONDS - interrupted_at)) s"
type_line '1+1'
wait_until "1+1 after the interrupted plot" has_text "   2  [real]"
type_line exit
wait_until "the exit" exited
[ "$(exit_status)" = 0 ] || fail "exit status $(exit_status)"

# Narrow or wide, every plot labels each axis twice at least, and shows its peak and its foot.
# plot_labels FORMULA: the last plot's labels, the vertical ones a line each, then "--", then the
# horizontal ones.
plot_labels() {
    type_line "$1"
    wait_until "the plot of $1" has_text "  [plot]"
    wait_until "the prompt after the plot of $1" last_line_is ">"
    local last
    last=$(awk '/^>   plot/ { text = "" } { text = text $0 "\n" } END { printf "%s", text }' <<<"$shot")
    grep -aoE '^ *-?[0-9][0-9.e-]*\+' <<<"$last" | tr -d ' +'
    echo --
    grep -aA1 -E '^ *\+[-+]+\+ *$' <<<"$last" | tail -n 1 | tr -s ' ' '\n' | grep -a .
}
for pane_columns in 40 100; do
    pane_rows=30 start "labels$pane_columns" LC_ALL=C.UTF-8 VELMORA_GLYPHS=ascii
    for formula in 'plot(sin(x), x, -5, 5)' 'plot(tan(x), x, -3, 3)' \
        'plot(exp(0-100*x^2), x, 0-5, 5)' 'plot(sqrt(x), x, 0, 4)'; do
        labels=$(plot_labels "$formula")
        [ "$(sed '/^--$/,$d' <<<"$labels" | wc -l)" -ge 2 ] ||
            fail "fewer than two labels on the vertical axis of $formula: $labels"
        [ "$(sed '1,/^--$/d' <<<"$labels" | wc -l)" -ge 2 ] ||
            fail "fewer than two labels on the horizontal axis of $formula: $labels"
        case $formula in
        *exp*) grep -qx 1 <<<"$labels" || fail "the peak of $formula is cut: $labels" ;;
        *sqrt*) grep -qx 0 <<<"$labels" || fail "the foot of $formula is cut: $labels" ;;
        esac
    done
    type_line exit
    wait_until "the exit" exited
done
unset pane_columns

# A terminal whose locale is not UTF-8 gets ASCII lines, not the code page's bytes.
start latin LANG=C
type_line '(x+1)/2'
wait_until "the fraction bar" has_line "   -------  [exp]"
only_ascii <<<"$shot" || fail "characters beyond ASCII at a terminal without UTF-8"
type_line exit
wait_until "the exit" exited

# A window narrower than a picture cuts its rows with "...", and follows a resize.
long_sum=$(seq -s+ 1000 1030)
pane_columns=40 start narrow LC_ALL=C.UTF-8
type_line "$long_sum"
wait_until "the cut picture" at_least 1 "..."
wait_until "the prompt after the picture" last_line_is ">"
[ "$(grep -av "^>" <<<"$shot" | widest)" -le 40 ] || fail "a row wider than 40 columns"
tm resize-window -t "$pane" -x 60
type_line "$long_sum"
wait_until "the picture at 60 columns" at_least 2 "..."
wait_until "the prompt after the picture" last_line_is ">"
[ "$(grep -av "^>" <<<"$shot" | widest)" -le 60 ] || fail "a row wider than 60 columns"
[ "$(grep -aF "..." <<<"$shot" | tail -n 1 | widest)" -gt 50 ] || fail "the rows did not widen"
type_line exit
wait_until "the exit" exited

# At a terminal pictures stand on one baseline by default; --layout=classic and VELMORA_LAYOUT
# give the classic ones. The window's width cuts both.
pane_columns=100 start textbook100 LC_ALL=C.UTF-8
type_line 'sqrt(x/2)+1'
wait_until "the root on its baseline" has_line "   │─── + 1  [exp]"
line_before "   │─── + 1  [exp]" "   │ x" <<<"$shot" || fail "no numerator over the bar"
type_line 'sin(x)^2+cos(x)^2'
wait_until "the raised exponents" has_line "   sin(x)  + cos(x)   [exp]"
line_before "   sin(x)  + cos(x)   [exp]" "         2         2" <<<"$shot" || fail "no exponents"
type_line exit
wait_until "the exit" exited
bin_args=(--layout=classic)
pane_columns=100 start classic100 LC_ALL=C.UTF-8
type_line 'x^2*3'
wait_until "the classic power" has_line "    2 * 3  [exp]"
line_before "   x" "    2 * 3  [exp]" <<<"$shot" || fail "no classic base under the exponent"
type_line exit
wait_until "the exit" exited
bin_args=()
pane_columns=40 start textbook40 LC_ALL=C.UTF-8 VELMORA_GLYPHS=ascii
type_line '(x+1)/2 + 1'
wait_until "the fraction on its baseline" has_line "   ------- + 1  [exp]"
only_ascii <<<"$shot" || fail "characters beyond ASCII in ascii mode"
type_line "sqrt($long_sum)/2"
wait_until "the cut picture" at_least 1 "..."
wait_until "the prompt after the picture" last_line_is ">"
[ "$(grep -av "^>" <<<"$shot" | widest)" -le 40 ] || fail "a row wider than 40 columns"
type_line exit
wait_until "the exit" exited
pane_columns=40 start classic40 LC_ALL=C.UTF-8 VELMORA_LAYOUT=classic
type_line '(x+1)/2 + 1'
wait_until "the classic fraction" has_line "   ───── + 1  [exp]"
type_line exit
wait_until "the exit" exited

# Where input is not a terminal, Ctrl-C ends the program as before.
start --piped piped LC_ALL=C.UTF-8
tm send-keys -t "$pane" C-c
wait_until "the end by Ctrl-C" exited
[ "$(exit_status)" = 130 ] || fail "exit status $(exit_status) after Ctrl-C with piped input"

if [ "$editing" = ON ]; then
    # VELMORA_HISTORY keeps the lines across runs, in a private file bounded to 1000 lines.
    history_file=$scratch/history
    start history1 LC_ALL=C.UTF-8 "VELMORA_HISTORY=$history_file"
    type_line 'first_run=1'
    wait_until "the first run's line" has_text "   1  [real]"
    type_line exit
    wait_until "the first run's end" exited
    [ "$(stat -c %a "$history_file")" = 600 ] || fail "history file mode $(stat -c %a "$history_file")"
    grep -qxF 'first_run=1' "$history_file" || fail "the line is not in the history file"
    grep -qxF 'exit' "$history_file" || fail "'exit' is not in the history file"
    start history2 LC_ALL=C.UTF-8 "VELMORA_HISTORY=$history_file"
    tm send-keys -t "$pane" Up Up
    wait_until "the line of the first run" last_line_is ">first_run=1"
    tm send-keys -t "$pane" C-u
    tm send-keys -t "$pane" C-d
    wait_until "the second run's end" exited
    # A file the user made readable by others stays so, cut to its last lines or not.
    for i in $(seq 1 1200); do echo "old_$i"; done >"$history_file"
    chmod 644 "$history_file"
    start history3 LC_ALL=C.UTF-8 "VELMORA_HISTORY=$history_file"
    type_line 'newest=3'
    wait_until "the third run's line" has_text "   3  [real]"
    tm send-keys -t "$pane" C-d
    wait_until "the third run's end" exited
    [ "$(wc -l <"$history_file")" = 1000 ] || fail "history of $(wc -l <"$history_file") lines"
    [ "$(tail -n 1 "$history_file")" = 'newest=3' ] || fail "the newest line is not last"
    [ "$(stat -c %a "$history_file")" = 644 ] || fail "history file mode $(stat -c %a "$history_file")"

    # A history that cannot be used is reported once, the prompt comes at once (a FIFO does
    # not wait for a writer), and the session goes on without saving.
    mkfifo "$scratch/fifo"
    mkdir "$scratch/folder" "$scratch/readonly"
    chmod 755 "$scratch" "$scratch/readonly"
    echo 'saved_before=9' >"$scratch/readonly/history"
    chmod 444 "$scratch/readonly/history"
    as_user=()
    if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    for kind in fifo folder missing readonly; do
        case $kind in
        fifo) file=$scratch/fifo why="ignoring history file $file: not a regular file" ;;
        folder) file=$scratch/folder why="ignoring history file $file: not a regular file" ;;
        missing) file=$scratch/none/history
            why="cannot write history file $file: No such file or directory" ;;
        readonly) file=$scratch/readonly/history
            why="cannot write history file $file: Permission denied" ;;
        esac
        if [ "$kind" = readonly ] && [ "$(id -u)" = 0 ] && [ ${#as_user[@]} = 0 ]; then
            echo "note: running as root without setpriv; the unwritable history is not tested"
            continue
        fi
        users=()
        [ "$kind" = readonly ] && users=("${as_user[@]}")
        start "history-$kind" LC_ALL=C.UTF-8 "VELMORA_HISTORY=$file" "${users[@]}"
        has_line "velmora: $why" <<<"$shot" || fail "no warning '$why'"
        if [ "$kind" = readonly ]; then
            # What could be read is there to recall.
            tm send-keys -t "$pane" Up
            wait_until "the saved line" last_line_is ">saved_before=9"
            tm send-keys -t "$pane" C-u
        fi
        type_line 'unsaved=5'
        wait_until "a line after the warning" has_text "   5  [real]"
        type_line 'unsaved+1'
        wait_until "another line" has_text "   6  [real]"
        [ "$(grep -c 'history file' <<<"$shot")" = 1 ] || fail "the warning is not given once"
        tm send-keys -t "$pane" C-d
        wait_until "the end of the run" exited
        [ "$(exit_status)" = 0 ] || fail "exit status $(exit_status)"
    done
    [ -p "$scratch/fifo" ] && [ -d "$scratch/folder" ] && [ ! -e "$scratch/none" ] ||
        fail "what stood in the history's place was changed"
    [ "$(cat "$scratch/readonly/history")" = 'saved_before=9' ] || fail "the unwritable file changed"

    # Without HOME (and INPUTRC) line editing looks for ~/.inputrc through the user database,
    # which a static program does not consult: it still edits, recalls and ends as usual.
    start nohome LC_ALL=C.UTF-8 env -u HOME -u INPUTRC
    type_line 'sqrt(x)'
    wait_until "the root sign without HOME" at_least 1 "┤x"
    tm send-keys -t "$pane" Up
    wait_until "the recalled line without HOME" last_line_is ">sqrt(x)"
    tm send-keys -t "$pane" Enter
    wait_until "the recalled line's picture without HOME" at_least 2 "┤x"
    tm send-keys -t "$pane" C-d
    wait_until "the end without HOME" exited
    [ "$(exit_status)" = 0 ] || fail "exit status $(exit_status) without HOME"
fi

echo "terminal test passed in $((SECONDS - started)) s"
