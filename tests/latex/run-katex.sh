#!/usr/bin/env bash
# The --latex text of random formulas parses as LaTeX math; skipped where node or KaTeX is
# missing (NODE_PATH may name a node_modules folder that holds katex).
set -u
bin=$1
if ! command -v node >/dev/null 2>&1 || ! node -e "require.resolve('katex')" 2>/dev/null; then
    echo "node with katex not found: LaTeX text not parsed"
    exit 77
fi
exec node "$(dirname "$0")/parse-latex.js" "$bin"
