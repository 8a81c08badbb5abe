#!/usr/bin/env bash
# Writes the audio fixtures of the tests into DIR with sox, so the readers are checked
# against files that an independent program wrote. Deterministic: same files every run.
#
# The sample patterns are written here as raw bytes and wrapped (or converted) by sox; the
# tests compute the same patterns (tests/libs/sources/common/SoxFixtures_test.cpp):
#   s16: 240 samples, -32768, 32767, 0, -1, then ((i * 2731 + 12345) mod 65536) - 32768
#   u8:  256 bytes 0 .. 255
#   s24: 240 samples, -8388608, 8388607, then ((i * 699053 + 4321) mod 2^24) - 2^23
#   s32: 240 samples, -2^31, 2^31 - 1, then ((i * 286331153 + 98765) mod 2^32) - 2^31
set -euo pipefail
dir=${1:?usage: make_fixtures.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
cd "$dir"
command -v sox >/dev/null || { echo "make_fixtures.sh: sox is not installed" >&2; exit 1; }

# write_le FILE BYTES VALUE...: the values as little-endian integers of BYTES bytes.
write_le() {
    local file=$1 width=$2 text="" v b
    shift 2
    for v in "$@"; do
        for ((b = 0; b < width; b++)); do
            text+=$(printf '\\x%02x' $(((v >> (8 * b)) & 0xFF)))
        done
    done
    printf "$text" >"$file"
}

values=(-32768 32767 0 -1)
for ((i = 4; i < 240; i++)); do values+=($(((i * 2731 + 12345) % 65536 - 32768))); done
write_le s16.raw 2 "${values[@]}"

values=()
for ((i = 0; i < 256; i++)); do values+=("$i"); done
write_le u8.raw 1 "${values[@]}"

values=(-8388608 8388607)
for ((i = 2; i < 240; i++)); do values+=($(((i * 699053 + 4321) % 16777216 - 8388608))); done
write_le s24.raw 3 "${values[@]}"

values=(-2147483648 2147483647)
for ((i = 2; i < 240; i++)); do
    values+=($(((i * 286331153 + 98765) % 4294967296 - 2147483648)))
done
write_le s32.raw 4 "${values[@]}"

sx() { sox -D -V1 "$@"; }
raw() { echo -t raw -r "$1" -e "$2" -b "$3" -c "$4"; }

# Integer PCM. sox writes WAVE_FORMAT_EXTENSIBLE above 16 bits or above 2 channels;
# "-t wavpcm" keeps the plain PCM tag.
sx $(raw 8000 signed-integer 16 1) s16.raw pcm16.wav
sx $(raw 8000 unsigned-integer 8 1) u8.raw pcm8.wav
sx $(raw 8000 signed-integer 24 1) s24.raw pcm24_ext.wav
sx $(raw 8000 signed-integer 24 1) s24.raw -t wavpcm pcm24.wav
sx $(raw 8000 signed-integer 32 1) s32.raw pcm32_ext.wav
sx $(raw 8000 signed-integer 32 1) s32.raw -t wavpcm pcm32.wav
sx $(raw 16000 signed-integer 16 1) s16.raw pcm16_16000.wav
sx $(raw 44100 signed-integer 16 1) s16.raw pcm16_44100.wav

# 80 zeros ahead and 160 behind, for the trims.
sx pcm16.wav pcm16_padded.wav pad 0.01 0.02

# Channel layouts of the same 240 values, interleaved.
for c in 2 3 4 6; do
    sx $(raw 8000 signed-integer 16 "$c") s16.raw "ch$c.wav"
done

# Float: 32-bit is read, 64-bit refused.
sx pcm16.wav -e floating-point -b 32 float32.wav
sx pcm16.wav -e floating-point -b 64 float64.wav

# Extensible float. sox writes float under the plain float tag, so the extensible form is
# sox's extensible 32-bit header (pcm32_ext.wav, the same size of data) with its subformat
# GUID, at byte 44, turned from PCM (1) to IEEE float (3), followed by sox's float samples.
head_bytes=$(($(stat -c %s pcm32_ext.wav) - 960))
{
    head -c 44 pcm32_ext.wav
    printf '\x03'
    tail -c +46 pcm32_ext.wav | head -c $((head_bytes - 45))
    tail -c 960 float32.wav
} >float32_ext.wav

# G.711, each with sox's own decoding to 16-bit beside it.
sx pcm16.wav -e a-law alaw.wav
sx alaw.wav -e signed-integer -b 16 alaw_as_pcm16.wav
sx pcm16.wav -e mu-law mulaw.wav
sx mulaw.wav -e signed-integer -b 16 mulaw_as_pcm16.wav

# The same G.711 samples under an extensible header with the G.711 subformat GUID, as G.711
# recorders write them; sox's decoding above is the answer for these too.
bash "$here/extensible_g711.sh" alaw.wav alaw_ext.wav
bash "$here/extensible_g711.sh" mulaw.wav mulaw_ext.wav

# Encodings that are refused.
sx pcm16.wav -e ima-adpcm ima_adpcm.wav
sx pcm16.wav -e ms-adpcm ms_adpcm.wav
sx pcm16.wav -e gsm-full-rate gsm.wav

# Raw 16-bit PCM under both accepted extensions.
sx pcm16.wav -t raw pattern.pcm
sx pcm16.wav -t raw pattern.PCM
