#!/usr/bin/env bash
# examples/rank.sh [BUILD_DIR] [CONFIG]: makes the graded example set (examples/make_examples.sh)
# and prints wexa's MOS for each file with the configuration (default wexa/wexa.cfg), one line
# per file: the clean speech first, then each impairment from mild to strong, so the ranking
# can be read. The files, reports and the summary log go to BUILD_DIR/examples.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
cfg=$(realpath "${2:-$root/wexa/wexa.cfg}")
work="$build/examples"
wexa="$build/wexa/wexa"
[ -x "$wexa" ] || { echo "No wexa program at $wexa: build first." >&2; exit 1; }
[ -f "$work/graded/clean.wav" ] || bash "$root/examples/make_examples.sh" "$work" >/dev/null

printf '%-22s %8s %14s\n' "recording" "MOS" "poor/total"
for name in clean noise_snr30 noise_snr20 noise_snr10 noise_snr5 clip_gain6 clip_gain12 \
            clip_gain18 dropout_1ps dropout_2ps dropout_4ps echo_100ms echo_200ms echo_300ms \
            tandem_1 tandem_2 tandem_4; do
  out=$(cd "$work" && "$wexa" --mode analysis --config "$cfg" --input "graded/$name.wav" \
          --report "graded/$name.txt" || true)
  mos=$(sed -n 's/^MOS = //p' <<<"$out")
  counts=$(sed -n 's/^Found \([0-9]*\) poor.* Total \([0-9]*\) intervals.*/\1\/\2/p' <<<"$out")
  printf '%-22s %8s %14s\n' "$name" "${mos:-error}" "${counts:-}"
done
