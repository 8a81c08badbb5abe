#!/usr/bin/env bash
# The shipped configurations load and rate: wexa.cfg on 10 s of espeak-ng speech over a pink
# floor (clean, and with 10 clicks/s) gives a MOS, marks Uncertain exactly the intervals of
# 0.68 s that hold frames before a detector's first result (the echo detector's at 1.5 s, the
# middles of the 1 s frames of the frame-repeat and signal-class detectors before 4 and 5 s:
# intervals 1 to 4 and 6), scores the clean file at 4 or more and the
# clicked one at least 1.5 lower, the clean file's padded, gated and 16 kHz forms as clean and
# its cuts and dead air lower; wexa-pairs.cfg runs graph mode with two recordings and writes
# one column per pair detector. Skipped (77) without espeak-ng or sox.
set -euo pipefail
wexa=$(realpath "${1:?usage: shipped_config_test.sh WEXA SOURCE_DIR}")
source=$(cd "${2:?usage: shipped_config_test.sh WEXA SOURCE_DIR}" && pwd)
command -v espeak-ng >/dev/null && command -v sox >/dev/null || { echo "no espeak-ng or sox"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
espeak-ng -v en-us -s 150 -w tts.wav \
  "Good morning, this is the service desk. Your call is important to us. Please hold the line, and an agent will answer shortly. You can also leave a message after the tone."
sox -R -D tts.wav -b 16 speech.wav rate -v 8000 trim 0 10 gain -n -20
sox -R -D -n -r 8000 -c 1 -b 16 floor.wav synth 10 pinknoise gain -n -62
sox -R -D -m -v 1 speech.wav -v 1 floor.wav clean.wav
python3 "$source/calibration/impair.py" clicks clean.wav clicks.wav 10 7

mos_of() { sed -n 's/^MOS = //p' "$1"; }
"$wexa" --mode analysis --config "$source/wexa/wexa.cfg" --input clean.wav --report clean.txt >clean.out
"$wexa" --mode analysis --config "$source/wexa/wexa.cfg" --input clicks.wav --report clicks.txt >clicks.out
clean=$(mos_of clean.out)
clicks=$(mos_of clicks.out)
echo "clean MOS $clean, 10 clicks/s MOS $clicks"
awk -v c="$clean" -v k="$clicks" 'BEGIN { exit !(c >= 4.0 && c - k >= 1.5) }' ||
  { echo "FAIL: MOS out of range"; exit 1; }
# Rows are "start : end; average; values...; verdict"; U for Uncertain(..), r for rated.
verdicts=$(awk -F'; ' 'NR > 1 { printf "%s", ($NF ~ /^Uncertain/ ? "U" : "r") }' clean.txt)
[ "$verdicts" = "UUUUrUrrrrrrrrr" ] || { echo "FAIL: verdicts $verdicts"; exit 1; }
grep -q "Total 15 intervals" clean.out || { echo "FAIL: interval total"; cat clean.out; exit 1; }

# The forms real files take score as the clean file does (within 0.3): 2 s of digital silence
# before and 0.5 s after, pauses gated to digital zero (silence suppression without comfort
# noise), 16 kHz. On the gated form, 100 ms zeroed right after the loudest sample (a cut inside
# speech) costs at least 0.5, and 3 s of dead air in a pause at least 1.5.
imp="python3 $source/calibration/impair.py"
sox -R -D clean.wav padded.wav pad 2 0.5
$imp gate clean.wav gated.wav 45 100
sox -R -D clean.wav -r 16000 wide.wav
$imp deadair gated.wav dead.wav 3
python3 - <<'PY'
import array, wave
with wave.open("gated.wav") as w:
    params, x = w.getparams(), array.array("h", w.readframes(w.getnframes()))
k = max(range(len(x)), key=lambda i: abs(x[i]))
x[k + 1:k + 801] = array.array("h", [0] * len(x[k + 1:k + 801]))
with wave.open("cut.wav", "wb") as w:
    w.setparams(params)
    w.writeframes(x.tobytes())
PY
for form in padded gated wide cut dead; do
  "$wexa" --mode analysis --config "$source/wexa/wexa.cfg" --input $form.wav --report $form.txt >$form.out
done
echo "padded $(mos_of padded.out), gated $(mos_of gated.out), 16 kHz $(mos_of wide.out)," \
  "cut $(mos_of cut.out), dead air $(mos_of dead.out)"
for form in padded gated wide; do
  awk -v c="$clean" -v f="$(mos_of $form.out)" 'BEGIN { exit !(f - c <= 0.3 && c - f <= 0.3) }' ||
    { echo "FAIL: the $form form is more than 0.3 from clean"; exit 1; }
done
awk -v c="$clean" -v k="$(mos_of cut.out)" -v d="$(mos_of dead.out)" \
  'BEGIN { exit !(c - k >= 0.5 && c - d >= 1.5) }' || { echo "FAIL: cut or dead air not seen"; exit 1; }
# The dead-air detector's gap analyser says once, on the console, when it meets speech.
[ "$(grep -c '^Voice found$' gated.out)" = 1 ] || { echo "FAIL: Voice found"; cat gated.out; exit 1; }

sox -R -D clean.wav far.wav
"$wexa" graph pairs.txt "$source/wexa/wexa-pairs.cfg" clicks.wav far.wav >pairs.out
head -1 pairs.txt | grep -qx 'Time; EchoRec; EchoEchoC; EchoCorr; ' || { echo "FAIL: graph header"; head -1 pairs.txt; exit 1; }
[ "$(wc -l <pairs.txt)" -gt 30 ] || { echo "FAIL: graph rows"; exit 1; }
echo "shipped configurations: ok"
