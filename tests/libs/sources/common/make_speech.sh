#!/usr/bin/env bash
# Writes three spoken phrases as raw 16-bit mono PCM at 8000 Hz into DIR, for the voice
# activity tests, and the first phrase reduced to 8 bits (phrase1_8bit.raw, again 16-bit PCM,
# every value a multiple of 256). Needs espeak-ng and sox; without them it writes nothing and the tests that
# read the phrases skip. Deterministic for a given espeak-ng version (no dither).
set -euo pipefail
dir=${1:?usage: make_speech.sh DIR}
mkdir -p "$dir"
if ! command -v espeak-ng >/dev/null 2>&1 || ! command -v sox >/dev/null 2>&1; then
  echo "espeak-ng or sox missing: no speech phrases written"
  rm -f "$dir"/phrase*.raw "$dir"/phrase1_8bit.raw
  exit 0
fi
phrases=(
  "The quick brown fox jumps over the lazy dog."
  "Please call me back at seven thirty tomorrow morning."
  "Speech quality is measured over telephone lines."
)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for i in "${!phrases[@]}"; do
  n=$((i + 1))
  espeak-ng -w "$tmp/phrase$n.wav" "${phrases[$i]}"
  sox "$tmp/phrase$n.wav" -D -r 8000 -b 16 -e signed-integer -c 1 -t raw "$tmp/phrase$n.raw"
  mv "$tmp/phrase$n.raw" "$dir/phrase$n.raw"
done
sox -t raw -r 8000 -b 16 -e signed-integer -c 1 "$dir/phrase1.raw" -D -b 8 -e unsigned-integer \
  -t raw "$tmp/phrase1_8bit_u8.raw"
sox -t raw -r 8000 -b 8 -e unsigned-integer -c 1 "$tmp/phrase1_8bit_u8.raw" -b 16 \
  -e signed-integer -t raw "$tmp/phrase1_8bit.raw"
mv "$tmp/phrase1_8bit.raw" "$dir/phrase1_8bit.raw"
