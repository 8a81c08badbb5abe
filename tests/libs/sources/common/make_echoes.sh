#!/usr/bin/env bash
# Writes echo fixtures into DIR from the spoken phrases in SPEECH_DIR (make_speech.sh), as raw
# 16-bit PCM at 8000 Hz:
#   speech.raw        the three phrases one after the other, at half amplitude (mono)
#   echo_<ms>.raw     speech.raw through sox's "echo 0.8 0.9 <ms> 0.5" (mono)
#   pair_<ms>.raw     two channels: speech.raw, and speech.raw delayed by <ms> at half amplitude
# for 50, 100, 250 and 500 ms. Without the phrases (or sox) it writes nothing.
set -euo pipefail
speech=${1:?usage: make_echoes.sh SPEECH_DIR DIR}
dir=${2:?usage: make_echoes.sh SPEECH_DIR DIR}
mkdir -p "$dir"
rm -f "$dir"/speech.raw "$dir"/echo_*.raw "$dir"/pair_*.raw
if ! command -v sox >/dev/null 2>&1 || [ ! -f "$speech/phrase3.raw" ]; then
  echo "sox or the speech phrases missing: no echo fixtures written"
  exit 0
fi
raw=(-t raw -r 8000 -b 16 -e signed-integer -c 1)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox "${raw[@]}" "$speech/phrase1.raw" "${raw[@]}" "$speech/phrase2.raw" \
  "${raw[@]}" "$speech/phrase3.raw" -D "${raw[@]}" "$tmp/speech.raw" vol 0.5
for ms in 50 100 250 500; do
  sox -V1 -D "${raw[@]}" "$tmp/speech.raw" "${raw[@]}" "$tmp/echo_$ms.raw" echo 0.8 0.9 "$ms" 0.5
  # The delayed copy keeps the length of the original, so the two merge sample for sample.
  sox -D "${raw[@]}" "$tmp/speech.raw" "${raw[@]}" "$tmp/late_$ms.raw" vol 0.5 \
    pad "$(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }')" reverse \
    trim "$(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }')" reverse
  sox -D -M "${raw[@]}" "$tmp/speech.raw" "${raw[@]}" "$tmp/late_$ms.raw" \
    -t raw -r 8000 -b 16 -e signed-integer -c 2 "$tmp/pair_$ms.raw"
  mv "$tmp/echo_$ms.raw" "$tmp/pair_$ms.raw" "$dir/"
done
mv "$tmp/speech.raw" "$dir/speech.raw"
