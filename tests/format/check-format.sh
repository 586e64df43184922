#!/usr/bin/env bash
# Every C++ source of the project must be as .clang-format lays it out; a failure lists the
# files and shows the first differences, so `clang-format -i FILE` is all a fix takes.
set -u
root=$1
command -v clang-format >/dev/null 2>&1 || { echo "clang-format not installed; skipped"; exit 77; }
cd "$root" || exit 1
status=0
while IFS= read -r -d '' file; do
    if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file"
        clang-format "$file" | diff -u "$file" - | head -n 20
        status=1
    fi
done < <(find src tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit $status
