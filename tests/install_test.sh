#!/usr/bin/env bash
# Installs the build in BUILD_DIR into a temporary prefix and checks the layout: both programs
# in bin/ (and runnable), the documented wexa.cfg and wexa-pairs.cfg in share/wexa/, unchanged,
# the README in share/doc/wexa-fenq/ with docs/*.md beside it. Then runs the installed wexa from
# a folder without wexa.cfg: it finds the installed configuration by its own path, also after the
# prefix is moved, and says nothing about a configuration unless the one it reads cannot be
# opened or is the working folder's.
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR SOURCE_DIR}
source=${2:?usage: install_test.sh BUILD_DIR SOURCE_DIR}
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix=$top/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/wexa"
test -x "$prefix/bin/fenq"
cmp "$source/wexa/wexa.cfg" "$prefix/share/wexa/wexa.cfg"
cmp "$source/wexa/wexa-pairs.cfg" "$prefix/share/wexa/wexa-pairs.cfg"
cmp "$source/README.md" "$prefix/share/doc/wexa-fenq/README.md"
for doc in "$source"/docs/*.md; do cmp "$doc" "$prefix/share/doc/wexa-fenq/docs/${doc##*/}"; done
# The help topics end with -1 by design; the text shows the program runs.
examples=$("$prefix/bin/fenq" -nologo -h exam || true)
grep -q "ORIGINAL_FILE" <<<"$examples"

fail() { echo "install_test: $*" >&2; exit 1; }
work=$top/work
mkdir "$work"
cd "$work"
sox -R -n -r 8000 -c 1 -b 16 call.wav synth 3 sine 300:900 gain -20
# Without --config and without ./wexa.cfg: the installed copy, and the banner is the first line.
run_default() {
    local wexa=$1
    rm -f r.txt
    "$wexa" --input call.wav --report r.txt >out.txt 2>err.txt ||
        fail "$wexa without --config ended with $?"
    grep -q "Could not open configuration" out.txt && fail "start-up message without cause: $(cat out.txt)"
    [ ! -s err.txt ] || fail "standard error without cause: $(cat err.txt)"
    [ "$(head -n1 out.txt)" = "" ] || fail "first line is not the banner's: $(head -n1 out.txt)"
    grep -q "^MOS = " out.txt || fail "no MOS: $(cat out.txt)"
    test -s r.txt || fail "no report"
}
run_default "$prefix/bin/wexa"
# Through a symbolic link the program still finds its own prefix.
ln -s "$prefix/bin/wexa" linked-wexa
run_default ./linked-wexa
# A moved prefix still works.
mv "$prefix" "$top/moved"
run_default "$top/moved/bin/wexa"
wexa=$top/moved/bin/wexa
# --config that opens: no start-up message either.
"$wexa" --config "$top/moved/share/wexa/wexa.cfg" --input call.wav --report r.txt >out.txt
[ "$(head -n1 out.txt)" = "" ] || fail "--config run starts with: $(head -n1 out.txt)"
# A named configuration that cannot be opened is reported first, then by the run; status 2.
status=0
"$wexa" --config missing.cfg --input call.wav --report r.txt >out.txt || status=$?
[ "$status" = 2 ] || fail "missing --config ended with $status"
[ "$(head -n1 out.txt)" = "Error! Could not open configuration file." ] || fail "$(cat out.txt)"
grep -q "^Settings file loading failed!" out.txt || fail "$(cat out.txt)"
# ./wexa.cfg of the working directory comes before the installed copy, and the run says so.
printf 'BOF Common\nIntervalLength = abc\nEOF Common\n' >wexa.cfg
status=0
"$wexa" --input call.wav --report r.txt >out.txt 2>err.txt || status=$?
[ "$status" = 2 ] || fail "./wexa.cfg was not read (status $status)"
[ "$(cat err.txt)" = "wexa: reading the configuration ./wexa.cfg of the working folder" ] ||
    fail "the working folder's configuration is not named: $(cat err.txt)"
echo "installed: bin/wexa bin/fenq share/wexa/wexa.cfg share/wexa/wexa-pairs.cfg share/doc/wexa-fenq/README.md, docs/; runs from any folder"
