#!/usr/bin/env bash
# Installs the build in BUILD_DIR into a scratch DESTDIR, as a packager would, and checks that
# the program and its manual page are there and that the installed program runs.
set -u
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

if ! DESTDIR=$root cmake --install "$build" --prefix /opt/velmora >"$root.log" 2>&1; then
    echo "cmake --install failed:"
    cat "$root.log"
    rm -f "$root.log"
    exit 1
fi
rm -f "$root.log"
failed=0
binary=$root/opt/velmora/bin/velmora
manual=$root/opt/velmora/share/man/man1/velmora.1
[ -x "$binary" ] || { echo "no executable $binary"; failed=1; }
[ -s "$manual" ] || { echo "no manual page $manual"; failed=1; }
if [ -x "$binary" ]; then
    version=$(cd "$root" && "$binary" --version)
    [[ $version == "Velmora "* ]] || { echo "the installed program says '$version'"; failed=1; }
    result=$(cd "$root" && "$binary" -t -e '1+2')
    [ "$result" = 3 ] || { echo "the installed program computes '$result' for 1+2"; failed=1; }
fi
leftovers=$(cd "$root" && find . -type f | grep -v -e '^./opt/velmora/bin/velmora$' \
    -e '^./opt/velmora/share/man/man1/velmora.1$' -e '^./random.txt$')
[ -z "$leftovers" ] || { echo "installed beside the program and the page: $leftovers"; failed=1; }
exit $failed
