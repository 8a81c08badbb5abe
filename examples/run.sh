#!/usr/bin/env bash
# Runs the programs on examples that the repository makes itself (examples/make_examples.sh,
# into the build folder); BUILD_DIR chooses the build (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
work=$build/examples
[ -f "$work/narrow_8k.wav" ] || bash "$root/examples/make_examples.sh" "$work" >/dev/null

# fenq: the clean speech against each degraded copy, with all three estimates.
fenq=$build/fenq/fenq
if [ -x "$fenq" ]; then
  for degraded in noisy_8k narrow_8k; do
    echo "fenq -mode files: speech_8k.wav against $degraded.wav"
    "$fenq" -nologo -mode files -src file "$work/speech_8k.wav" -tstf "$work/$degraded.wav" \
      -ratem '%mp'
  done
fi
