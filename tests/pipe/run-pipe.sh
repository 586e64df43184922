#!/usr/bin/env bash
# Output into a pipe is held back until the dialogue waits for input. A program that drives
# Velmora through pipes, sending a line only after it has read the answer to the last one,
# must still get every answer and prompt in time.
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${COPROC_PID:-}" ] && kill "$COPROC_PID" 2>/dev/null' EXIT
cd "$work"
coproc "$bin"
# Bash forgets the coprocess's descriptors once it has ended; these copies stay.
exec {from}<&"${COPROC[0]}" {to}>&"${COPROC[1]}"
# Reads the answer up to the next prompt (a line that is just ">", without newline yet).
await_prompt() {
    local got="" chunk
    while :; do
        if ! IFS= read -r -d '>' -t 10 chunk <&"$from"; then
            echo "no prompt within 10 s after: ${got: -200}"
            exit 1
        fi
        got+=$chunk
        [ "${got: -1}" = $'\n' ] && break
        got+='>'
    done
    answer=$got
}
await_prompt
for line in '1+2' 'sin(0)' 'nint(x, x, 0, 1)'; do
    printf '%s\n' "$line" >&"$to"
    await_prompt
    case $line in
    1+2) want='3  [real]' ;;
    sin*) want='0  [real]' ;;
    *) want='0.5  [real]' ;;
    esac
    [[ $answer == *"$want"* ]] || { echo "answer to $line lacks '$want': $answer"; exit 1; }
done
printf 'exit\n' >&"$to"
rest=$(timeout 10 cat <&"$from")
[[ $rest == *"Number of Collected"* ]] || { echo "no statistics at exit: $rest"; exit 1; }
