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
total_timeout=60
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

# start NAME VAR=VALUE...: a session running Velmora in the work directory, with a clean
# environment: a UTF-8 locale, no inputrc, and HOME in the work directory so that anything
# written there would show.
start() {
    pane=$1
    shift
    local command
    # The shell outlives a Ctrl-C to report the status; Velmora gets the default action back.
    command="trap : INT; $(printf '%q ' cd "$work")"
    command+="&& env -i PATH=/usr/bin:/bin HOME=$(printf %q "$work") TERM=screen "
    command+="INPUTRC=/dev/null "
    # A sanitizer build reports as it does in the other tests.
    local variable
    for variable in ASAN_OPTIONS UBSAN_OPTIONS; do
        [ -n "${!variable:-}" ] && command+="$(printf '%q ' "$variable=${!variable}")"
    done
    command+="$(printf '%q ' "$@" "$bin")"
    command+="; echo \$? >$(printf %q "$scratch/status-$pane")"
    tm new-session -d -s "$pane" -x 200 -y 50 "$command" || fail "tmux could not start"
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

# Ctrl-C ends the program at once, also while the line editor waits for a key.
start interrupt LC_ALL=C.UTF-8
tm send-keys -t "$pane" -l '1+'
tm send-keys -t "$pane" C-c
wait_until "the end by Ctrl-C" exited
[ "$(exit_status)" = 130 ] || fail "exit status $(exit_status) after Ctrl-C"

echo "terminal test passed in $((SECONDS - started)) s"
