#!/usr/bin/env bash
# examples/make_examples.sh DIR: writes example recordings made here from synthetic speech.
#   speech_8k.wav / speech_16k.wav  clean speech with pauses (espeak-ng, resampled by sox)
#   noisy_8k.wav                    the 8 kHz speech with white noise about 20 dB below it
#   narrow_8k.wav                   the 8 kHz speech band-limited to 300..2400 Hz and clipped
#   graded/*.wav                    the graded set of examples/rank.sh (listed further down)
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

# ---- The graded set: copies of speech_8k.wav with one impairment at rising strength, for
# ranking wexa's scores (examples/rank.sh). The names say the impairment and its strength:
#   graded/clean.wav                 the speech itself
#   graded/noise_snr{30,20,10,5}.wav white noise, the SNR in dB against the speech's RMS
#   graded/clip_gain{6,12,18}.wav    amplified by 6, 12 or 18 dB and clipped at full scale
#   graded/dropout_{1,2,4}ps.wav     40 ms of silence put in place of the speech 1, 2 or 4 times
#                                    a second
#   graded/echo_{100,200,300}ms.wav  one echo 100, 200 or 300 ms late, 0.3, 0.5 or 0.7 strong
#   graded/tandem_{1,2,4}.wav        1, 2 or 4 round trips through A-law and GSM 06.10
g="$dir/graded"
mkdir -p "$g"
cp "$dir/speech_8k.wav" "$g/clean.wav"
rms=$(sox "$g/clean.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
for snr in 30 20 10 5; do
  # White noise of sox has an RMS of about 0.577 of its amplitude (uniform in -1 .. 1).
  amp=$(awk -v r="$rms" -v s="$snr" 'BEGIN { printf "%.6f", r / 0.57735 / 10 ^ (s / 20) }')
  sox -R -n -r 8000 -c 1 -b 16 "$tmp/n.wav" synth "$len" whitenoise vol "$amp"
  sox -R -m -v 1 "$g/clean.wav" -v 1 "$tmp/n.wav" "$g/noise_snr$snr.wav"
done
for gain in 6 12 18; do
  sox -R -V1 "$g/clean.wav" "$g/clip_gain$gain.wav" gain "$gain"
done
for rate in 1 2 4; do
  # Pieces of 1/rate s, the last 40 ms of each replaced by silence.
  step=$(awk -v r="$rate" 'BEGIN { printf "%.4f", 1 / r }')
  keep=$(awk -v s="$step" 'BEGIN { printf "%.4f", s - 0.04 }')
  sox -R -n -r 8000 -c 1 -b 16 "$tmp/gap.wav" trim 0 0.04
  parts=()
  i=0
  while awk -v i="$i" -v s="$step" -v l="$len" 'BEGIN { exit !((i + 1) * s <= l) }'; do
    start=$(awk -v i="$i" -v s="$step" 'BEGIN { printf "%.4f", i * s }')
    sox -R "$g/clean.wav" "$tmp/piece$i.wav" trim "$start" "$keep"
    parts+=("$tmp/piece$i.wav" "$tmp/gap.wav")
    i=$((i + 1))
  done
  sox -R "${parts[@]}" "$g/dropout_${rate}ps.wav"
done
for e in "100 0.3" "200 0.5" "300 0.7"; do
  set -- $e
  sox -R -V1 "$g/clean.wav" "$g/echo_${1}ms.wav" echo 1 1 "$1" "$2" norm -3
done
for trips in 1 2 4; do
  cp "$g/clean.wav" "$tmp/t.wav"
  for ((k = 0; k < trips; k++)); do
    sox -R -V1 "$tmp/t.wav" -e a-law "$tmp/t_alaw.wav"
    sox -R -V1 "$tmp/t_alaw.wav" "$tmp/t.gsm"
    sox -R -V1 "$tmp/t.gsm" -e signed-integer -b 16 "$tmp/t.wav"
  done
  cp "$tmp/t.wav" "$g/tandem_$trips.wav"
done
