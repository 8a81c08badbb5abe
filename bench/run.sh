#!/usr/bin/env bash
# bench/run.sh [BUILD_DIR]: real-time factors on long recordings.
# Makes 10- and 60-minute recordings at 8 kHz and 48 kHz (speech with pauses over low noise,
# looped), then prints for each program run the seconds of audio per second of CPU time and
# the peak resident memory, and each wexa detector's share of the CPU time. Nothing is
# asserted: the figures are for reading.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
work=${BENCH_DIR:-$root/build/bench}
mkdir -p "$work"

[ -f "$work/speech_8k.wav" ] || bash "$root/examples/make_examples.sh" "$work" >/dev/null
for minutes in 10 60; do
  for rate in 8000 48000; do
    f="$work/long_${minutes}m_${rate}.wav"
    if [ ! -f "$f" ]; then
      reps=$(( minutes * 60 * 1000 / 17598 + 1 ))
      sox -R -V1 "$work/speech_8k.wav" -r "$rate" "$f" repeat "$reps" trim 0 "$(( minutes * 60 ))"
    fi
  done
done

measure() {  # measure LABEL SECONDS_OF_AUDIO COMMAND...
  local label=$1 audio=$2
  shift 2
  local times user sys maxkb
  times=$(mktemp)
  # time writes to its own file: the program's output and status do not disturb the figures.
  /usr/bin/time -o "$times" -f '%U %S %M' "$@" >/dev/null 2>&1 || true
  read -r user sys maxkb < <(tail -n 1 "$times") || true
  rm -f "$times"
  awk -v l="$label" -v a="$audio" -v u="$user" -v s="$sys" -v m="$maxkb" \
    'BEGIN { cpu = u + s; if (cpu <= 0) cpu = 0.001;
             printf "%-34s %8.1f s audio  %8.2f s CPU  %9.1f x real time  %8.1f MiB peak\n",
                    l, a, cpu, a / cpu, m / 1024 }'
}

# Two configurations: every detector (bench/all-detectors.cfg, kept here so that it does not
# change with the shipped file) and the shipped default wexa/wexa.cfg.
cfg="$root/bench/all-detectors.cfg"
shipped="$root/wexa/wexa.cfg"

# The echo detectors one at a time on the 10-minute recording at 8000 Hz: the CPU seconds of a
# run with that detector alone (reading and scoring included; the canceller of EchoEchoC runs
# 4000 taps per sample for each channel of its pair).
if [ -x "$build/wexa/wexa" ]; then
  for type in EchoMono EchoCorr EchoEchoC EchoRec; do
    one="$work/only_$type.cfg"
    printf 'BOF Common\nIntervalLength = 0.799\nEOF Common\nBOF Detector\nName = %s\nDetectorType = %s\nWEXA-Flag = true\nEOF Detector\n' \
      "$type" "$type" > "$one"
    (cd "$work" && measure "wexa $type alone 10m 8000 Hz" 600 \
      "$build/wexa/wexa" --mode analysis --config "$one" --input "$work/long_10m_8000.wav" \
      --report "$work/r.txt")
  done
fi
printf '%s\n' "Real-time factors (audio seconds per CPU second), build: $build"
for minutes in 10 60; do
  for rate in 8000 48000; do
    f="$work/long_${minutes}m_${rate}.wav"
    if [ -x "$build/wexa/wexa" ] && [ -f "$cfg" ]; then
      (cd "$work" && measure "wexa all detectors ${minutes}m ${rate} Hz" $(( minutes * 60 )) \
        "$build/wexa/wexa" --mode analysis --config "$cfg" --input "$f" --report "$work/r.txt")
    fi
    if [ -x "$build/wexa/wexa" ] && [ -f "$shipped" ]; then
      (cd "$work" && measure "wexa wexa.cfg ${minutes}m ${rate} Hz" $(( minutes * 60 )) \
        "$build/wexa/wexa" --mode analysis --config "$shipped" --input "$f" --report "$work/r.txt")
    fi
    if [ -x "$build/fenq/fenq" ]; then
      measure "fenq files ${minutes}m ${rate} Hz" $(( minutes * 60 )) \
        "$build/fenq/fenq" -nologo -mode files -src file "$f" -tstf "$f"
      measure "fenq files psy ${minutes}m ${rate} Hz" $(( minutes * 60 )) \
        "$build/fenq/fenq" -nologo -mode files -src file "$f" -tstf "$f" \
        -psyf on -psyn on -grad on
    fi
  done
done

# CPU share of each detector: wexa on the 10-minute 8 kHz recording with a configuration that
# keeps the common and every base section but only one detector section, for each detector
# section of the configuration with every detector in turn. Each run's CPU time includes the reading and the
# interval scoring that every run shares; the share is of the sum over the detectors.
long="$work/long_10m_8000.wav"
if [ -x "$build/wexa/wexa" ] && [ -f "$cfg" ]; then
  sections=$(grep -c '^BOF Detector' "$cfg")
  one="$work/one_detector.cfg"
  declare -a names cpus
  for ((k = 1; k <= sections; k++)); do
    awk -v want="$k" '
      /^BOF Detector/ { n++; inside = 1 }
      !inside || n == want { print }
      /^EOF Detector/ { inside = 0 }' "$cfg" >"$one"
    names[k]=$(awk '/^Name *=/ { sub(/^Name *= */, ""); print; exit }' <(
      awk '/^BOF Detector/ { inside = 1 } inside { print } /^EOF Detector/ { inside = 0 }' "$one"))
    times=$(mktemp)
    (cd "$work" && /usr/bin/time -o "$times" -f '%U %S' "$build/wexa/wexa" --mode analysis \
      --config "$one" --input "$long" --report "$work/r.txt" >/dev/null 2>&1) || true
    cpus[k]=$(awk '{ print $1 + $2 }' "$times")
    rm -f "$times"
  done
  printf '\n%s\n' "CPU share per detector (wexa, 10 min at 8000 Hz, one detector per run):"
  total=0
  for ((k = 1; k <= sections; k++)); do total=$(awk -v a="$total" -v b="${cpus[k]}" 'BEGIN { print a + b }'); done
  for ((k = 1; k <= sections; k++)); do
    awk -v n="${names[k]}" -v c="${cpus[k]}" -v t="$total" \
      'BEGIN { if (t <= 0) t = 0.001; if (c <= 0) c = 0.001;
               printf "  %-12s %8.2f s CPU  %6.1f %%  %8.1f x real time alone\n", n, c, 100 * c / t, 600 / c }'
  done
fi
