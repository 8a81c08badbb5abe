#!/usr/bin/env bash
# Writes the spoken recordings of the fenq end-to-end tests into DIR (16-bit mono WAV, 8000 Hz):
#   folder/src, folder/tst  folder mode: p1..p3 spoken phrases with their test copies (p1 with
#                           added noise, p2 low-passed, p3 unchanged), short.wav (1.5 s, too
#                           short in both folders), orphan.wav (no namesake in tst), and
#                           p3.wav.bak (an unchanged copy whose name holds ".wav" inside);
#   echo/src.wav, echo/tst.wav  three phrases in a row, and the same with an echo added at
#                           120 ms (sox "echo");
#   background/src, background/tst  quiet.wav (p3 over noise so faint that its noise floor is
#                           below 20 dB, which switches background subtraction off) in both, and
#                           gapped.wav (the three phrases with their pauses, over white noise in
#                           the source and pink noise in the test: a pair whose score depends on
#                           background subtraction).
# Needs espeak-ng and sox; without them it writes nothing and the tests that read the files
# skip. Deterministic for given tool versions (sox runs with -R and without dither).
set -euo pipefail
dir=${1:?usage: make_recordings.sh DIR}
rm -rf "$dir/folder" "$dir/echo" "$dir/background"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The three phrases of the voice activity tests, as raw 16-bit PCM at 8000 Hz.
bash "$(dirname "$0")/../libs/sources/common/make_speech.sh" "$tmp/speech"
if [ ! -f "$tmp/speech/phrase3.raw" ]; then
  echo "no recordings written"
  exit 0
fi
raw="-t raw -r 8000 -b 16 -e signed-integer -c 1"
out="-D -r 8000 -b 16 -e signed-integer -c 1"
mkdir -p "$tmp/folder/src" "$tmp/folder/tst" "$tmp/echo"
for n in 1 2 3; do
  sox -R $raw "$tmp/speech/phrase$n.raw" $out "$tmp/folder/src/p$n.wav" pad 0.5 1.0
done
src=$tmp/folder/src
tst=$tmp/folder/tst
len=$(soxi -D "$src/p1.wav")
sox -R -n $out "$tmp/noise.wav" synth "$len" whitenoise vol 0.05
sox -R -m "$src/p1.wav" "$tmp/noise.wav" $out "$tst/p1.wav"
sox -R "$src/p2.wav" $out "$tst/p2.wav" lowpass 1200
cp "$src/p3.wav" "$tst/p3.wav"
cp "$src/p3.wav" "$src/p3.wav.bak"
cp "$src/p3.wav" "$tst/p3.wav.bak"
sox -R "$src/p1.wav" $out "$src/short.wav" trim 0 1.5
cp "$src/short.wav" "$tst/short.wav"
cp "$src/p2.wav" "$src/orphan.wav"
sox -R "$src/p1.wav" "$src/p2.wav" "$src/p3.wav" $out "$tmp/echo/src.wav"
sox -R "$tmp/echo/src.wav" $out "$tmp/echo/tst.wav" echo 0.8 0.7 120 0.6
bg=$tmp/background
mkdir -p "$bg/src" "$bg/tst"
len=$(soxi -D "$src/p3.wav")
sox -R -n $out "$tmp/faint.wav" synth "$len" whitenoise vol 0.0002
sox -R -m "$src/p3.wav" "$tmp/faint.wav" $out "$bg/src/quiet.wav"
cp "$bg/src/quiet.wav" "$bg/tst/quiet.wav"
len=$(soxi -D "$tmp/echo/src.wav")
sox -R -n $out "$tmp/white.wav" synth "$len" whitenoise vol 0.01
sox -R -n $out "$tmp/pink.wav" synth "$len" pinknoise vol 0.03
sox -R -m "$tmp/echo/src.wav" "$tmp/white.wav" $out "$bg/src/gapped.wav"
sox -R -m "$tmp/echo/src.wav" "$tmp/pink.wav" $out "$bg/tst/gapped.wav"
mkdir -p "$dir"
mv "$tmp/folder" "$tmp/echo" "$bg" "$dir/"
