#!/usr/bin/env bash
# examples/rank_fenq.sh [BUILD_DIR]: how well fenq's option sets order the graded example set
# (examples/make_examples.sh), with three more families made here from the same speech:
# low-pass filtering (3400, 2400, 1600, 1000 Hz), AMR-NB at 12.2, 7.95, 5.9 and 4.75 kbit/s,
# and plain level changes (-6, -12, -20 dB), plus a few codecs for reading the scale. Each copy
# is compared with the clean speech; inside each family (the clean speech as its best level)
# the levels have a known order. For each option set it prints the share of within-family
# pairs of levels in the right order (a tie counts as wrong), the same without the clean speech,
# the mean over the families of the rank correlation (Spearman) between fenq's percentage and
# the level order, and how far the level changes move the percentage from 100; then each file's
# percentage under each set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
work="$build/examples"
fenq="$build/fenq/fenq"
[ -x "$fenq" ] || { echo "No fenq program at $fenq: build first." >&2; exit 1; }
[ -f "$work/graded/clean.wav" ] || bash "$root/examples/make_examples.sh" "$work" >/dev/null
g="$work/graded"
x="$work/graded_fenq"
if [ ! -f "$x/level_m20.wav" ]; then
  mkdir -p "$x"
  for f in 3400 2400 1600 1000; do sox -R -V1 "$g/clean.wav" "$x/lowpass_$f.wav" sinc "-$f"; done
  # sox's AMR-NB compression factors 7, 5, 2 and 0 are the 12.2, 7.95, 5.9 and 4.75 kbit/s modes.
  for c in "7 122" "5 795" "2 59" "0 475"; do
    set -- $c
    sox -R -V1 "$g/clean.wav" -C "$1" "$x/t.amr-nb"
    sox -R -V1 "$x/t.amr-nb" -b 16 "$x/amr_$2.wav"
  done
  for d in 6 12 20; do sox -R -V1 "$g/clean.wav" "$x/level_m$d.wav" gain "-$d"; done
  sox -R -V1 "$g/clean.wav" -e a-law "$x/t.wav" && sox -R -V1 "$x/t.wav" -e signed -b 16 "$x/alaw.wav"
  sox -R -V1 "$g/clean.wav" -e mu-law "$x/t.wav" && sox -R -V1 "$x/t.wav" -e signed -b 16 "$x/mulaw.wav"
  sox -R -V1 "$g/clean.wav" "$x/t.gsm" && sox -R -V1 "$x/t.gsm" -b 16 "$x/gsm.wav"
  sox -R -V1 "$g/clean.wav" -e ima-adpcm "$x/t.vox"
  sox -R -V1 -r 8000 -e ima-adpcm "$x/t.vox" -b 16 "$x/ima_adpcm.wav"
  sox -R -V1 "$g/clean.wav" "$x/t.lpc10" && sox -R -V1 "$x/t.lpc10" -b 16 "$x/lpc10.wav"
  sox -R -V1 "$g/clean.wav" "$x/bandpass.wav" sinc 300-3400
  rm -f "$x/t.amr-nb" "$x/t.wav" "$x/t.gsm" "$x/t.vox" "$x/t.lpc10"
fi

# family:file:level, level 0 the best (the clean speech opens every family).
files=(
  noise:clean:0 noise:noise_snr30:1 noise:noise_snr20:2 noise:noise_snr10:3 noise:noise_snr5:4
  clip:clean:0 clip:clip_gain6:1 clip:clip_gain12:2 clip:clip_gain18:3
  dropout:clean:0 dropout:dropout_1ps:1 dropout:dropout_2ps:2 dropout:dropout_4ps:3
  echo:clean:0 echo:echo_100ms:1 echo:echo_200ms:2 echo:echo_300ms:3
  tandem:clean:0 tandem:tandem_1:1 tandem:tandem_2:2 tandem:tandem_4:3
  lowpass:clean:0 lowpass:lowpass_3400:1 lowpass:lowpass_2400:2 lowpass:lowpass_1600:3
  lowpass:lowpass_1000:4
  amr:clean:0 amr:amr_122:1 amr:amr_795:2 amr:amr_59:3 amr:amr_475:4
)
# Not ranked: level changes (should stay near 100) and single codecs (for reading the scale).
others=(level:level_m6 level:level_m12 level:level_m20 codec:alaw codec:mulaw codec:gsm
        codec:ima_adpcm codec:lpc10 codec:bandpass)
sets=(
  ""
  "-enorm rms"
  "-qt quality-by-smf"
  "-qt quality-by-smf -enorm on"
  "-qt quality-by-snr -enorm rms"
  "-qt quality-by-smf -enorm rms"
  "-psyf on -psyn on"
  "-psyf on -psyn on -grad on"
  "-qt quality-by-smf -enorm rms -psyf on -psyn on"
  "-qt quality-by-smf -enorm rms -hist-pitch on on -hist-levels on on on"
)

path() { if [ -f "$g/$1.wav" ]; then echo "$g/$1.wav"; else echo "$x/$1.wav"; fi; }
table=$(mktemp)
trap 'rm -f "$table"' EXIT
for s in "${!sets[@]}"; do
  for entry in "${files[@]}" "${others[@]/%/:-1}"; do
    IFS=: read -r family name level <<<"$entry"
    # shellcheck disable=SC2086  # the option set is a list of words
    pct=$("$fenq" -nologo -mode files -src file "$g/clean.wav" -tstf "$(path "$name")" \
            -ratem % ${sets[$s]} | sed -n 's/^\tPercent value\t//p')
    printf '%s\t%s\t%s\t%s\t%s\n' "$s" "$family" "$name" "$level" "${pct:-nan}" >>"$table"
  done
done

printf '%-70s %9s %9s %9s %7s\n' "options" "in order" "no clean" "Spearman" "level"
for s in "${!sets[@]}"; do
  awk -F'\t' -v s="$s" -v label="${sets[$s]:-(none)}" '
    $1 == s && $2 == "level" { d = 100 - $5; if (d < 0) d = -d; if (d > lev) lev = d }
    $1 == s && $4 >= 0 { n[$2]++; lv[$2, n[$2]] = $4; v[$2, n[$2]] = $5 }
    # ranks with ties averaged; x holds the values of one family
    function ranks(x, m, r,   i, j, less, same) {
      for (i = 1; i <= m; i++) {
        less = 0; same = 0
        for (j = 1; j <= m; j++) { if (x[j] < x[i]) less++; else if (x[j] == x[i]) same++ }
        r[i] = less + (same + 1) / 2
      }
    }
    END {
      pairs = 0; good = 0; pairs2 = 0; good2 = 0; rho = 0; fams = 0
      for (f in n) {
        m = n[f]
        for (i = 1; i <= m; i++) for (j = 1; j <= m; j++) {
          if (lv[f, i] >= lv[f, j]) continue
          # level i is better than level j: its percentage must be higher
          pairs++; ok = (v[f, i] + 0 > v[f, j] + 0); good += ok
          if (lv[f, i] > 0) { pairs2++; good2 += ok }
        }
        for (i = 1; i <= m; i++) { a[i] = -lv[f, i]; b[i] = v[f, i] + 0 }
        ranks(a, m, ra); ranks(b, m, rb)
        sa = 0; sb = 0; for (i = 1; i <= m; i++) { sa += ra[i]; sb += rb[i] }
        sa /= m; sb /= m; cab = 0; caa = 0; cbb = 0
        for (i = 1; i <= m; i++) {
          cab += (ra[i] - sa) * (rb[i] - sb); caa += (ra[i] - sa) ^ 2; cbb += (rb[i] - sb) ^ 2
        }
        rho += (caa > 0 && cbb > 0) ? cab / sqrt(caa * cbb) : 0; fams++
      }
      printf "%-70s %4d/%-4d %4d/%-4d %9.2f %7.2f\n", label, good, pairs, good2, pairs2, rho / fams, lev
    }' "$table"
done

echo
printf '%-14s' "file"
for s in "${!sets[@]}"; do printf ' %7s' "set$s"; done
echo
for entry in "${files[@]}" "${others[@]/%/:-1}"; do
  IFS=: read -r family name level <<<"$entry"
  if [ "$name" = clean ] && [ "$family" != noise ]; then continue; fi
  printf '%-14s' "$name"
  for s in "${!sets[@]}"; do
    printf ' %7s' "$(awk -F'\t' -v s="$s" -v f="$family" -v n="$name" \
                       '$1 == s && $2 == f && $3 == n { print $5 }' "$table")"
  done
  echo
done
