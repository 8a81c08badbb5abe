#!/usr/bin/env bash
# extensible_g711.sh SOURCE OUT: writes the G.711 samples of SOURCE, a mono A-law or mu-law WAV
# file written by sox, under an extensible header as G.711 recorders write them: tag 0xFFFE and
# a format chunk of 40 bytes whose subformat GUID (xxxx0000-0000-0010-8000-00aa00389b71) carries
# the tag, 6 A-law or 7 mu-law. sox reads the result as it reads SOURCE.
set -euo pipefail
source=${1:?usage: extensible_g711.sh SOURCE OUT}
out=${2:?usage: extensible_g711.sh SOURCE OUT}

# le BYTES VALUE...: the values as little-endian integers of BYTES bytes, on standard output.
le() {
    local width=$1 text="" v b
    shift
    for v in "$@"; do
        for ((b = 0; b < width; b++)); do
            text+=$(printf '\\x%02x' $(((v >> (8 * b)) & 0xFF)))
        done
    done
    printf "$text"
}

case $(soxi -e "$source") in
    *A-law*) tag=6 ;;
    *u-law*) tag=7 ;;
    *) echo "extensible_g711.sh: $source is not G.711" >&2; exit 1 ;;
esac
[ "$(soxi -c "$source")" = 1 ] || { echo "extensible_g711.sh: $source is not mono" >&2; exit 1; }
rate=$(soxi -r "$source")
n=$(soxi -s "$source")  # one byte per sample
{
    printf 'RIFF'
    le 4 $((4 + 48 + 8 + n))
    printf 'WAVEfmt '
    le 4 40
    le 2 65534 1          # tag, channels
    le 4 "$rate" "$rate"  # rate, byte rate
    le 2 1 8 22 8         # block align, bits, extension size, valid bits
    le 4 4                # channel mask: front centre
    le 2 "$tag" 0 0 16    # the GUID: its tag, then 0000-0010-8000-00aa00389b71
    printf '\x80\x00\x00\xaa\x00\x38\x9b\x71data'
    le 4 "$n"
    tail -c "$n" "$source"
} >"$out"
