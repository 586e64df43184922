#!/usr/bin/env bash
# The manual renders without a single groff warning; skipped where groff is not installed.
set -u
manual=$1
if ! command -v groff >/dev/null 2>&1; then
    echo "groff not found: manual rendering not checked"
    exit 77
fi
warnings=$(groff -man -Tutf8 -ww -z "$manual" 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
    echo "groff (status $status) on $manual:"
    printf '%s\n' "$warnings"
    exit 1
fi
