#!/usr/bin/env bash
# examples/make_examples.sh DIR: writes example recordings made here from synthetic speech.
#   speech_8k.wav / speech_16k.wav  clean speech with pauses (espeak-ng, resampled by sox)
#   noisy_8k.wav                    the 8 kHz speech with white noise about 20 dB below it
#   narrow_8k.wav                   the 8 kHz speech band-limited to 300..2400 Hz and clipped
# sox runs with -R so that its noise is the same on every run.
set -euo pipefail
dir=${1:?usage: make_examples.sh DIR}
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

espeak-ng -s 150 -w "$tmp/a.wav" "Hello, this is a test call. Can you hear me clearly on this line?"
espeak-ng -s 140 -v en+f3 -w "$tmp/b.wav" "The quality of speech over the network is rated by listening to it."
espeak-ng -s 160 -w "$tmp/c.wav" "Please repeat the numbers: one, two, three, four, five, six."
sox -R -n -r 22050 -c 1 -b 16 "$tmp/pause.wav" trim 0 0.8
sox -R "$tmp/pause.wav" "$tmp/a.wav" "$tmp/pause.wav" "$tmp/b.wav" "$tmp/pause.wav" \
    "$tmp/c.wav" "$tmp/pause.wav" "$tmp/speech.wav"

sox -R "$tmp/speech.wav" -r 8000 -b 16 -c 1 "$dir/speech_8k.wav" norm -3
sox -R "$tmp/speech.wav" -r 16000 -b 16 -c 1 "$dir/speech_16k.wav" norm -3
len=$(soxi -D "$dir/speech_8k.wav")
sox -R -n -r 8000 -c 1 -b 16 "$tmp/noise.wav" synth "$len" whitenoise vol 0.03
# -v 1 on both inputs: a plain mix would halve each of them, the speech included.
sox -R -m -v 1 "$dir/speech_8k.wav" -v 1 "$tmp/noise.wav" "$dir/noisy_8k.wav"
sox -R -V1 "$dir/speech_8k.wav" "$dir/narrow_8k.wav" sinc 300-2400 gain 6
