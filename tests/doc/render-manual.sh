#!/usr/bin/env bash
# The manual renders without a single groff warning, on a UTF-8 terminal and on a plain ASCII
# one (where man falls back to -Tascii); skipped where groff is not installed.
set -u
manual=$1
if ! command -v groff >/dev/null 2>&1; then
    echo "groff not found: manual rendering not checked"
    exit 77
fi
failed=0
for device in utf8 ascii; do
    warnings=$(groff -man -T"$device" -ww -z "$manual" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
        echo "groff -T$device (status $status) on $manual:"
        printf '%s\n' "$warnings"
        failed=1
    fi
done
exit "$failed"
