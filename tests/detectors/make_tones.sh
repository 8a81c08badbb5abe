#!/usr/bin/env bash
# Writes signalling-tone sequences as raw 16-bit mono PCM at 8000 Hz into DIR, made by sox, for
# the tone receiver tests. Every symbol is two sines of amplitude 2500 (full scale 32767), each
# followed by a pause of the same length; the sequences start with a pause.
#   dtmf.raw      "1", "5", "9", "0", "#", "5", "5": 100 ms tones
#   progress.raw  dial tone (350 + 440 Hz), ringback (440 + 480 Hz), busy (480 + 620 Hz): 300 ms
#   mfr1.raw      KP, "1", "2", "7", ST (MF R1): 68 ms tones
#   mfr1_loud.raw the same MF R1 sequence with tones of amplitude 8000
# Without sox it writes nothing and the tests that read the files skip.
set -euo pipefail
dir=${1:?usage: make_tones.sh DIR}
mkdir -p "$dir"
if ! command -v sox >/dev/null 2>&1; then
  echo "sox missing: no tone sequences written"
  rm -f "$dir"/dtmf.raw "$dir"/progress.raw "$dir"/mfr1.raw "$dir"/mfr1_loud.raw
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# sequence OUT LENGTH VOLUME F1:F2 ...: a pause, then each pair of tones and a pause.
sequence() {
  local out=$1 length=$2 volume=$3 parts=() i=0 pair
  shift 3
  sox -D -V1 -n -r 8000 -b 16 -c 1 "$tmp/pause.wav" trim 0 "$length"
  parts+=("$tmp/pause.wav")
  for pair in "$@"; do
    i=$((i + 1))
    sox -D -V1 -n -r 8000 -b 16 -c 2 "$tmp/two$i.wav" synth "$length" \
        sine "${pair%%:*}" sine "${pair##*:}" vol "$volume"
    sox -D -V1 "$tmp/two$i.wav" -c 1 "$tmp/tone$i.wav" remix 1v1,2v1
    parts+=("$tmp/tone$i.wav" "$tmp/pause.wav")
  done
  sox -D -V1 "${parts[@]}" -t raw -e signed-integer -b 16 "$tmp/out.raw"
  mv "$tmp/out.raw" "$dir/$out"
}

# 2500 / 32768 of full scale per tone.
v=0.076294
sequence dtmf.raw 0.1 "$v" 697:1209 770:1336 852:1477 941:1336 941:1477 770:1336 770:1336
sequence progress.raw 0.3 "$v" 350:440 440:480 480:620
sequence mfr1.raw 0.068 "$v" 1100:1700 700:900 700:1100 700:1500 1500:1700
sequence mfr1_loud.raw 0.068 0.244141 1100:1700 700:900 700:1100 700:1500 1500:1700
