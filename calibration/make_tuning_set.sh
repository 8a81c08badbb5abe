#!/usr/bin/env bash
# Builds the tuning set of wexa's default configuration: real telephone prompts and read speech
# of several talkers and languages (Debian packages) plus espeak-ng voices, each at 8 kHz with a
# speech active level of -26 dBFS over its own noise floor, and graded impairments of each.
#
#   calibration/make_tuning_set.sh [OUT_DIR]      (default out/tuning)
#
# Writes OUT_DIR/wav/<talker>__<condition>.wav and OUT_DIR/manifest.tsv (file, talker, family,
# level rank; rank 0 is the clean file, or a level that has no quality order; the family "form"
# holds the clean forms, which should score as the talker's clean file). The same call
# gives the same bytes: sox runs with -R (fixed seed) and -D (no dither), and every random
# choice of impair.py has its seed below.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../out/tuning}
mkdir -p "$out/wav" "$out/src"
out=$(cd "$out" && pwd)
wav=$out/wav
src=$out/src
imp="python3 $here/impair.py"

need_pkgs=(asterisk-core-sounds-es-wav asterisk-core-sounds-fr-wav pocketsphinx-testdata sox espeak-ng)
missing=()
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "make_tuning_set.sh: missing Debian packages: ${missing[*]}" >&2
  echo "  install them with: apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 2
fi
for f in gsm lpc10 amr-nb; do
  sox -h | grep -q "AUDIO FILE FORMATS:.* $f" || { echo "make_tuning_set.sh: this sox cannot write $f" >&2; exit 2; }
done

SOX="sox -R -D -V1"
ast=/usr/share/asterisk/sounds
ps=/usr/share/pocketsphinx/test/data

# Prompts of at least 2.5 s whose name starts with one of the prefixes, in name order, until the
# excerpt reaches 18 s.
prompts() {
  local dir=$1 prefixes=$2 total=0 f d
  for f in $(ls "$dir"/*.wav | LC_ALL=C sort); do
    case " $prefixes " in *" $(basename "$f" | cut -d- -f1)- "*) ;; *) continue ;; esac
    d=$(soxi -D "$f")
    awk -v d="$d" 'BEGIN { exit !(d >= 2.5) }' || continue
    echo "$f"
    total=$(awk -v t="$total" -v d="$d" 'BEGIN { print t + d }')
    awk -v t="$total" 'BEGIN { exit !(t >= 18) }' && break
  done
}

# One excerpt per source, at most 30 s and ending in a pause (a longer source is cut at its
# quietest 20 ms in the 2 s before), at -26 dBFS active level: at 8 kHz in src/ (the talker's
# clean file) and, made from the same source, at 16 and 48 kHz in src16k/ and src48k/ (the
# asterisk prompts are 8 kHz recordings, so theirs are upsampled from the prompts).
wide=(16000:$out/src16k 48000:$out/src48k)
mkdir -p "$out/src16k" "$out/src48k" "$out/src-nofloor"
excerpt_at() {  # NAME RATE DIR END then sox input arguments
  local name=$1 rate=$2 dir=$3 end=$4
  shift 4
  $SOX "$@" -b 16 -c 1 "$dir/$name.raw.wav" rate -v "$rate" trim 0 "$end"
  $imp normalise "$dir/$name.raw.wav" "$dir/$name.wav" -26
  rm -f "$dir/$name.raw.wav"
}
excerpt() {  # NAME then sox input arguments
  local name=$1 w end
  shift
  $SOX "$@" -b 16 -c 1 "$src/$name.full.wav" rate -v 8000
  end=$($imp cut "$src/$name.full.wav" 30)
  rm -f "$src/$name.full.wav"
  excerpt_at "$name" 8000 "$src" "$end" "$@"
  for w in "${wide[@]}"; do excerpt_at "$name" "${w%%:*}" "${w#*:}" "$end" "$@"; done
}

mapfile -t a1 < <(prompts "$ast/es_MX_f_Allison" "vm-")
mapfile -t a2 < <(prompts "$ast/es_MX_f_Allison" "conf- demo- dir-")
mapfile -t j1 < <(prompts "$ast/fr_CA_f_June" "vm-")
mapfile -t j2 < <(prompts "$ast/fr_CA_f_June" "conf- demo- dir-")
excerpt es-allison-a "${a1[@]}"
excerpt es-allison-b "${a2[@]}"
excerpt fr-june-a "${j1[@]}"
excerpt fr-june-b "${j2[@]}"
excerpt en-librivox $(ls "$ps"/librivox/*.wav | LC_ALL=C sort)
excerpt en-cards $(ls "$ps"/cards/*.wav | LC_ALL=C sort)
raw=(-t raw -r 16000 -e signed -b 16 -c 1)
excerpt en-cmu "${raw[@]}" "$ps/goforward.raw" "${raw[@]}" "$ps/numbers.raw" "${raw[@]}" "$ps/something.raw"

# espeak-ng voices, both sexes: synthetic speech has digital-zero pauses, so each gets a pink
# comfort-noise floor 40 dB below its speech, as a real call would carry.
text_en="Good morning, this is the service desk. Your call is important to us. Please hold the line, and an agent will answer shortly. You can also leave a message after the tone, with your name and your number."
text_de="Guten Morgen, hier ist der Kundendienst. Bitte bleiben Sie am Apparat. Ein Mitarbeiter wird Ihren Anruf gleich entgegennehmen. Sie können auch eine Nachricht mit Ihrem Namen und Ihrer Nummer hinterlassen."
text_fr="Bonjour, vous êtes bien au service client. Merci de patienter, un conseiller va prendre votre appel. Vous pouvez aussi laisser un message après le signal sonore, avec votre nom et votre numéro."
text_es="Buenos días, ha llamado al servicio de atención. Por favor, no cuelgue. Un agente atenderá su llamada en breve. También puede dejar un mensaje después de la señal, con su nombre y su número."
text_it="Buongiorno, avete chiamato il servizio clienti. Restate in linea, per favore. Un operatore risponderà a breve. Potete anche lasciare un messaggio dopo il segnale, con il vostro nome e il vostro numero."
text_pt="Bom dia, ligou para o serviço de apoio. Por favor, aguarde. Um assistente vai atender a sua chamada em breve. Também pode deixar uma mensagem depois do sinal, com o seu nome e o seu número."
# The same voice without the floor (digital-zero pauses, no dither) is a clean form, in
# src-nofloor/; at 16 and 48 kHz the floor is made at that rate.
espeak_floored() {  # NAME RATE DIR TTS_WAV
  local name=$1 rate=$2 dir=$3 tts=$4 d
  $SOX "$tts" -b 16 "$dir/$name.rs.wav" rate -v "$rate"
  d=$(soxi -D "$dir/$name.rs.wav")
  $SOX -n -r "$rate" -c 1 -b 16 "$dir/$name.floor.wav" synth "$d" pinknoise
  $imp normalise "$dir/$name.rs.wav" "$dir/$name.n.wav" -26
  $imp mix "$dir/$name.n.wav" "$dir/$name.raw.wav" "$dir/$name.floor.wav" 40
  $imp normalise "$dir/$name.raw.wav" "$dir/$name.wav" -26
  rm -f "$dir/$name.rs.wav" "$dir/$name.floor.wav" "$dir/$name.n.wav" "$dir/$name.raw.wav"
}
espeak_voice() {  # NAME VOICE TEXT
  local name=$1 voice=$2 text=$3 w
  espeak-ng -v "$voice" -s 150 -w "$src/$name.tts.wav" "$text"
  espeak_floored "$name" 8000 "$src" "$src/$name.tts.wav"
  for w in "${wide[@]}"; do espeak_floored "$name" "${w%%:*}" "${w#*:}" "$src/$name.tts.wav"; done
  $SOX "$src/$name.tts.wav" -b 16 "$src/$name.8k.wav" rate -v 8000
  $imp normalise "$src/$name.8k.wav" "$out/src-nofloor/$name.wav" -26
  rm -f "$src/$name.tts.wav" "$src/$name.8k.wav"
}
espeak_voice tts-en-m en-us "$text_en"
espeak_voice tts-en-f en-gb+f3 "$text_en"
espeak_voice tts-de-m de+m3 "$text_de"
espeak_voice tts-fr-f fr+f2 "$text_fr"
espeak_voice tts-es-m es+m1 "$text_es"
espeak_voice tts-it-f it+f4 "$text_it"
espeak_voice tts-pt-f pt+f5 "$text_pt"

# Noise of every excerpt's length (seeded by -R: the same noise for every run).
make_noise() {  # COLOUR SECONDS OUT
  $SOX -n -r 8000 -c 1 -b 16 "$3" synth "$2" "$1" gain -n -20
}

manifest=$out/manifest.tsv
printf 'file\ttalker\tfamily\trank\n' >"$manifest"
row() { printf '%s\t%s\t%s\t%s\n' "$1__$2.wav" "$1" "$3" "$4" >>"$manifest"; }

codec_round() {  # IN OUT sox output arguments for the coded form
  local in=$1 outw=$2
  shift 2
  local tmp=$outw.coded.$1
  case "$1" in
    gsm) $SOX "$in" -t gsm "$tmp" && $SOX -t gsm "$tmp" -e signed -b 16 "$outw" ;;
    alaw) $SOX "$in" -e a-law -t wav "$tmp" && $SOX "$tmp" -e signed -b 16 "$outw" ;;
    ulaw) $SOX "$in" -e u-law -t wav "$tmp" && $SOX "$tmp" -e signed -b 16 "$outw" ;;
    ima) $SOX "$in" -e ima-adpcm -t wav "$tmp" && $SOX "$tmp" -e signed -b 16 "$outw" ;;
    lpc10) $SOX "$in" -t lpc10 "$tmp" && $SOX -t lpc10 "$tmp" -r 8000 -e signed -b 16 "$outw" ;;
    amr*) $SOX "$in" -t amr-nb -C "${1#amr}" "$tmp" && $SOX -t amr-nb "$tmp" -e signed -b 16 "$outw" ;;
  esac
  rm -f "$tmp"
}

# One graded family of impair.py: FAMILY COMMAND "ARGS" LEVEL..., the levels mildest first;
# "@" in ARGS stands for the level and "SEED" for 1000 + the level.
ladder() {
  local fam=$1 cmd=$2 tmpl=$3 r=0 v a
  shift 3
  for v in "$@"; do
    r=$((r + 1))
    a=${tmpl//@/$v}
    a=${a//SEED/$((1000 + ${v%.*}))}
    # shellcheck disable=SC2086
    $imp "$cmd" "$s" "${c}$fam$v.wav" $a
    row "$t" "$fam$v" "$fam" "$r"
  done
}

for s in "$src"/*.wav; do
  t=$(basename "$s" .wav)
  c=$wav/${t}__
  d=$(soxi -D "$s")
  cp "$s" "${c}clean.wav"
  row "$t" clean clean 0

  # Clean forms (family "form", no quality order): the clean recording as real files often
  # carry it; each should score as the clean file does. Digital silence at the start, at the
  # end and at both ends; pauses gated to digital zero (silence suppression without comfort
  # noise: 20 ms frames more than 45 dB below full scale, 100 ms hangover); the excerpt made at
  # 16 and 48 kHz; a synthetic voice without its floor.
  for p in 0.02 0.5 2; do $SOX "$s" "${c}start$p.wav" pad "$p" 0 && row "$t" "start$p" form 0; done
  for p in 0.02 0.5; do $SOX "$s" "${c}end$p.wav" pad 0 "$p" && row "$t" "end$p" form 0; done
  $SOX "$s" "${c}ends0.5.wav" pad 0.5 0.5 && row "$t" ends0.5 form 0
  $imp gate "$s" "${c}gated.wav" 45 100 && row "$t" gated form 0
  cp "$out/src16k/$t.wav" "${c}rate16k.wav" && row "$t" rate16k form 0
  cp "$out/src48k/$t.wav" "${c}rate48k.wav" && row "$t" rate48k form 0
  if [ -f "$out/src-nofloor/$t.wav" ]; then
    cp "$out/src-nofloor/$t.wav" "${c}nofloor.wav" && row "$t" nofloor form 0
  fi

  make_noise whitenoise "$d" "$out/white.wav"
  make_noise pinknoise "$d" "$out/pink.wav"
  r=0
  for snr in 30 20 10 5 0; do
    r=$((r + 1))
    $imp mix "$s" "${c}white${snr}.wav" "$out/white.wav" "$snr"
    row "$t" "white$snr" white "$r"
    $imp mix "$s" "${c}pink${snr}.wav" "$out/pink.wav" "$snr"
    row "$t" "pink$snr" pink "$r"
  done

  codec_round "$s" "${c}gsm1.wav" gsm
  codec_round "${c}gsm1.wav" "${c}gsm2.wav" gsm
  codec_round "${c}gsm2.wav" "${c}gsm3.wav" gsm
  for k in 1 2 3; do row "$t" "gsm$k" gsm "$k"; done

  # Waveform codecs down to the vocoder: G.711 (both laws alike), 4-bit ADPCM, LPC-10.
  codec_round "$s" "${c}alaw.wav" alaw && row "$t" alaw codec 1
  codec_round "$s" "${c}ulaw.wav" ulaw && row "$t" ulaw codec 1
  codec_round "$s" "${c}ima.wav" ima && row "$t" ima codec 2
  codec_round "$s" "${c}lpc10.wav" lpc10 && row "$t" lpc10 codec 3

  # AMR-NB: 12.2, 7.95, 5.9 and 4.75 kbit/s.
  r=0
  for m in 7 5 2 0; do
    r=$((r + 1))
    codec_round "$s" "${c}amr$m.wav" "amr$m"
    row "$t" "amr$m" amr "$r"
  done

  r=0
  for f in 3000 2000 1200; do
    r=$((r + 1))
    $SOX "$s" "${c}lowpass$f.wav" sinc -"$f"
    row "$t" "lowpass$f" lowpass "$r"
  done
  r=0
  for b in 300-3400 500-2500 800-1600; do
    r=$((r + 1))
    $SOX "$s" "${c}bandpass$b.wav" sinc "$b"
    row "$t" "bandpass$b" bandpass "$r"
  done

  r=0
  for g in 6 12 20; do
    r=$((r + 1))
    $imp gain "$s" "${c}clip$g.wav" "$g"
    row "$t" "clip$g" clip "$r"
    $imp gain "${c}clip$g.wav" "${c}cliprest$g.wav" "-$g"
    row "$t" "cliprest$g" cliprest "$r"
  done

  ladder droplen dropouts "3 @" 40 100 300
  ladder dropnum dropouts "@ 100" 1 3 9
  ladder clicks clicks "@ SEED" 1 2 5 10
  ladder echogain echo "150 @" 0.2 0.4 0.7
  ladder echodelay echo "@ 0.5" 50 150 300
  ladder repeat repeats "@ 77" 0.02 0.05 0.1 0.2
  ladder deadair deadair "@" 1 3
  # Dropouts and dead air on the gated form: a zeroed stretch inside speech, or a pause made
  # longer, must stay apart from the zero pauses themselves.
  clean_src=$s
  s=${c}gated.wav
  ladder gdroplen dropouts "3 @" 40 100 300
  ladder gdropnum dropouts "@ 100" 1 3 9
  ladder gdeadair deadair "@" 1 3
  s=$clean_src

  # Level changes: no quality order (rank 0); they should score like the clean file.
  for g in -12 -6 6; do
    $imp gain "$s" "${c}level$g.wav" "$g"
    row "$t" "level$g" level 0
  done
done
rm -f "$out/white.wav" "$out/pink.wav"
echo "tuning set: $(($(wc -l <"$manifest") - 1)) files in $wav"
