#!/usr/bin/env bash
# examples/run.sh [BUILD_DIR]: runs the programs on example recordings that the repository
# makes itself (examples/make_examples.sh, espeak-ng speech) and prints what they report.
# The recordings and reports go to BUILD_DIR/examples (BUILD_DIR defaults to build/).
# Each program has its own section below; a new run is one more call of its helper.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
work="$build/examples"
mkdir -p "$work"

echo "Making the example recordings in $work"
bash "$root/examples/make_examples.sh" "$work"

# ---- wexa: no-reference analysis with the default configuration.
wexa="$build/wexa/wexa"
wexa_cfg="$root/wexa/wexa.cfg"
[ -x "$wexa" ] || { echo "No wexa program at $wexa: build first (bash scripts/build.sh)." >&2; exit 1; }

# run_wexa RECORDING REPORT: analyses one recording and prints the interval counts and the MOS
# (a text report; with a REPORT whose name holds ".json" the JSON document is written instead and
# wexa prints only its banner). wexa runs inside the work folder, where it appends its summary log
# wexa_report.txt.
run_wexa() {
  local recording=$1 report=$2
  echo
  echo "wexa analysis of $recording ($(soxi -r "$work/$recording") Hz," \
       "$(soxi -d "$work/$recording")), report $report:"
  (cd "$work" && "$wexa" --mode analysis --config "$wexa_cfg" --input "$recording" \
      --report "$report") | grep -E '^(Found|MOS)' || true
}

run_wexa speech_8k.wav speech_8k.txt
run_wexa speech_16k.wav speech_16k.txt
# The same speech at another rate reads another MOS: wexa resamples to 8000 Hz itself, and the
# copy that sox resampled first is the one to compare.
sox -R "$work/speech_16k.wav" -r 8000 "$work/speech_16k_to_8k.wav"
run_wexa speech_16k_to_8k.wav speech_16k_to_8k.txt
echo
echo "Note: speech_16k.wav is speech_8k.wav's speech at 16 kHz; wexa resamples it to 8000 Hz itself,"
echo "and its conversion differs from sox's in the faint noise between the words, so the three MOS"
echo "values above differ in their last hundredths. Compare MOS values between recordings at one rate"
echo "where those matter, and resample to 8000 Hz with sox first (sox call.wav -r 8000 call_8k.wav)."
run_wexa speech_8k.wav speech_8k.json
cat "$work/speech_8k.json"

# ---- fenq: files mode, the clean speech against each degraded copy, with all three estimates.
fenq="$build/fenq/fenq"
[ -x "$fenq" ] || { echo "No fenq program at $fenq: build first (bash scripts/build.sh)." >&2; exit 1; }

# run_fenq DEGRADED: compares speech_8k.wav (the reference) with one degraded recording, with
# the options the README recommends and without options.
run_fenq() {
  local degraded=$1
  echo
  echo "fenq -mode files -qt quality-by-smf -enorm rms: speech_8k.wav against $degraded:"
  "$fenq" -nologo -mode files -src file "$work/speech_8k.wav" -tstf "$work/$degraded" -ratem '%mp' \
    -qt quality-by-smf -enorm rms
  echo "the same without options:"
  "$fenq" -nologo -mode files -src file "$work/speech_8k.wav" -tstf "$work/$degraded" -ratem '%mp'
}

run_fenq noisy_8k.wav
run_fenq narrow_8k.wav
