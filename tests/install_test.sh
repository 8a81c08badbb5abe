#!/usr/bin/env bash
# Installs the build in BUILD_DIR into a temporary prefix and checks the layout: both programs
# in bin/ (and runnable), the documented wexa.cfg and wexa-pairs.cfg in share/wexa/, unchanged.
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR SOURCE_DIR}
source=${2:?usage: install_test.sh BUILD_DIR SOURCE_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/wexa"
test -x "$prefix/bin/fenq"
cmp "$source/wexa/wexa.cfg" "$prefix/share/wexa/wexa.cfg"
cmp "$source/wexa/wexa-pairs.cfg" "$prefix/share/wexa/wexa-pairs.cfg"
# The help topics end with -1 by design; the text shows the program runs.
examples=$("$prefix/bin/fenq" -nologo -h exam || true)
grep -q "ORIGINAL_FILE" <<<"$examples"
echo "installed: bin/wexa bin/fenq share/wexa/wexa.cfg share/wexa/wexa-pairs.cfg"
