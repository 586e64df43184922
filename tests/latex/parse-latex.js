// Writes random formulas (negations, operands that bind as tightly as their parent, powers of
// powers, calls), one "f=..." line each, has Velmora write each as LaTeX, and parses every line.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const katex = require('katex');

let seed = 29;
function next(n) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
}
const leaves = ['x', 'a', 'E', 'pi', 'alpha', 'speed', '2', '0.5', '"s"'];
const calls = ['sin', 'cos', 'asec', 'acsc', 'acot', 'sqrt', 'abs', 'ln', 'exp', 'frombase'];
function formula(depth) {
    const choice = depth === 0 ? 0 : next(12);
    if (choice < 2) return leaves[next(leaves.length)];
    if (choice < 4) return '(-(' + formula(depth - 1) + '))';
    if (choice < 6) return calls[next(calls.length)] + '(' + formula(depth - 1) + ')';
    if (choice === 6) return 'log(' + formula(depth - 1) + ', ' + formula(depth - 1) + ')';
    const op = ['+', '-', '*', '/', '^', '==', '<='][next(7)];
    return '(' + formula(depth - 1) + ')' + op + '(' + formula(depth - 1) + ')';
}
const lines = [];
for (let i = 0; i < 400; ++i) lines.push('f=' + formula(4));
lines.push('[1, -2, 3]', '(1, "a_b")', '10^25', '0-2.5', 'tobase(16, 255)');

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-latex-'));
const input = path.join(dir, 'formulas');
fs.writeFileSync(input, lines.join('\n') + '\n');
let out;
try {
    out = execFileSync(path.resolve(process.argv[2]), ['--latex', '--no-warnings', input],
                       { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
} catch (err) {
    // A line that fails still leaves the others' text.
    out = err.stdout || '';
}
fs.rmSync(dir, { recursive: true, force: true });
let failed = 0;
const written = out.split('\n').filter((line) => line !== '');
for (const line of written) {
    try {
        katex.renderToString(line, { throwOnError: true, strict: 'ignore' });
    } catch (err) {
        console.log('does not parse: ' + line + '\n  ' + err.message);
        failed = 1;
    }
}
if (written.length < lines.length / 2) {
    console.log('only ' + written.length + ' of ' + lines.length + ' lines were written');
    failed = 1;
}
console.log(written.length + ' lines parsed'); process.exit(failed);
