#!/usr/bin/env bash
# install_datadir_test.sh SOURCE_DIR: wexa built and installed with another data folder
# (-DCMAKE_INSTALL_DATADIR=lib/wexa-data) finds its configuration there, from a folder without
# wexa.cfg: the path from the program folder to the data folder is derived from the install
# directories when the build is configured; with the data folder removed, the run ends with the
# configuration error and names the path it tried. Only the wexa target is built, into a scratch
# folder.
set -euo pipefail
source=$(realpath "${1:?usage: install_datadir_test.sh SOURCE_DIR}")
command -v sox >/dev/null || { echo "install_datadir_test: sox is missing; skipped"; exit 77; }
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
fail() { echo "install_datadir_test: $*" >&2; exit 1; }

cmake -S "$source" -B "$top/build" -DBUILD_TESTING=OFF -DCMAKE_INSTALL_DATADIR=lib/wexa-data \
    >/dev/null
cmake --build "$top/build" --target wexa -j 8 >/dev/null
# The install rules of wexa's folder alone: the program and its two configurations.
cmake -DCMAKE_INSTALL_PREFIX="$top/prefix" -P "$top/build/wexa/cmake_install.cmake" >/dev/null
cmp "$source/wexa/wexa.cfg" "$top/prefix/lib/wexa-data/wexa/wexa.cfg"
test ! -e "$top/prefix/share/wexa" || fail "a share/wexa folder was installed"

mkdir "$top/work"
cd "$top/work"
sox -R -n -r 8000 -c 1 -b 16 call.wav synth 3 sine 300:900 gain -20
status=0
"$top/prefix/bin/wexa" --input call.wav --report r.txt >out.txt 2>err.txt || status=$?
[ "$status" = 0 ] || fail "the installed wexa ended with $status: $(cat out.txt err.txt)"
grep -q "^MOS = " out.txt || fail "no MOS: $(cat out.txt)"
[ ! -s err.txt ] || fail "unexpected standard error: $(cat err.txt)"
# Without the data folder the run ends with the configuration error and names both places.
rm -r "$top/prefix/lib/wexa-data"
status=0
"$top/prefix/bin/wexa" --input call.wav --report r.txt >out.txt 2>err.txt || status=$?
[ "$status" = 2 ] || fail "without its data folder the installed wexa ended with $status"
[ "$(head -n1 out.txt)" = "Error! Could not open configuration file." ] || fail "$(cat out.txt)"
grep -qF "the installed configuration '$top/prefix/bin/../lib/wexa-data/wexa/wexa.cfg' cannot be opened" err.txt ||
    fail "the installed path is not named: $(cat err.txt)"
echo "installed with CMAKE_INSTALL_DATADIR=lib/wexa-data: the configuration is found, and named when missing"
