#!/usr/bin/env bash
# input_bounds_test.sh WEXA FENQ SOURCE_DIR SANITIZED: inputs that once ran without bound, aborted
# or were misread, run as a user would. Each must end (within the test's timeout) with the
# mode's own message and status and say why on standard error:
#   - a recording below the lowest analysed rate, as a WAV file or as --input-rate on a stream;
#   - a device or a stream named as the configuration;
#   - a recording larger than the memory (ulimit -v in a subshell), for both programs;
#   - A-law and mu-law under an extensible header, rated as sox's decoding of the same audio.
# SANITIZED=1 (the sanitizer build) leaves out the memory cases: the sanitizer reserves more
# virtual memory than any limit that would still let the program start.
set -uo pipefail
wexa=$(realpath "${1:?usage: input_bounds_test.sh WEXA FENQ SOURCE_DIR SANITIZED}")
fenq=$(realpath "${2:?usage}")
source=$(realpath "${3:?usage}")
sanitized=${4:-0}
command -v sox >/dev/null || { echo "input_bounds_test: sox is missing; skipped"; exit 77; }
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
cd "$top"
cfg=$source/wexa/wexa.cfg
failures=0

# check NAME STATUS OUT ERR COMMAND: runs COMMAND (a shell text) and expects the exit status,
# a line of standard output that holds OUT and one of standard error that holds ERR (fixed
# texts; an empty one is not checked).
check() {
    local name=$1 status=$2 out=$3 err=$4 command=$5 got=0
    timeout 60 bash -c "$command" >out.txt 2>err.txt || got=$?
    if [ "$got" != "$status" ] || { [ -n "$out" ] && ! grep -qF -- "$out" out.txt; } ||
        { [ -n "$err" ] && ! grep -qF -- "$err" err.txt; }; then
        echo "FAIL $name: status $got (expected $status)"
        echo "  stdout: $(tail -n 3 out.txt)"
        echo "  stderr: $(cat err.txt)"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# 96 KB at 1 Hz (once expanded 8000-fold on the way to 8000 Hz): sox's own 1 Hz synthesis takes a
# minute, so the rate and byte rate of a plain 16-bit header (bytes 24 to 31) are rewritten.
sox -n -r 8000 -b 16 -t wavpcm rate1.wav synth 48000s sine 300
printf '\x01\x00\x00\x00\x02\x00\x00\x00' | dd of=rate1.wav bs=1 seek=24 conv=notrunc 2>/dev/null
[ "$(soxi -r rate1.wav)" = 1 ] || { echo "input_bounds_test: rate1.wav is not at 1 Hz"; exit 1; }
sox -n -r 3999 rate3999.wav synth 2 sine 300
sox -n -r 4000 rate4000.wav synth 2 sine 300
sox -n -r 8000 -b 16 call.wav synth 3 sine 300:900 gain -20
for law in a-law mu-law; do
    sox call.wav -e "$law" "$law.wav"
    sox "$law.wav" -e signed-integer -b 16 "$law-decoded.wav"
    bash "$source/tests/data/extensible_g711.sh" "$law.wav" "$law-ext.wav"
done
run="$wexa --config $cfg --report r.txt"
floor="below 4000 Hz, the lowest one analysed"

# name | status | stdout | stderr | command
check wav_at_1_hz 4 "Cannot open input file 'rate1.wav'!" "$floor" "$run --input rate1.wav"
check stream_at_1_hz 4 "Cannot open input file '-'!" "$floor" \
    "head -c 96000 /dev/zero | $run --input - --input-rate 1"
check wav_just_below_the_floor 4 "" "the sampling rate 3999 Hz is $floor" "$run --input rate3999.wav"
check wav_at_the_floor 0 "MOS = " "" "$run --input rate4000.wav"
check configuration_dev_zero 2 "Settings file loading failed!" \
    "wexa: line 1 of the configuration '/dev/zero' is longer than 4095 bytes; the configuration is refused" \
    "$wexa --config /dev/zero --input call.wav --report r.txt"
check configuration_of_short_lines_beyond_1_MiB 2 "Settings file loading failed!" \
    "wexa: the configuration '/dev/fd/3' is larger than 1048576 bytes (1 MiB); it is refused" \
    "yes '# a comment line' | $wexa --config /dev/fd/3 --input call.wav --report r.txt 3<&0"
check configuration_dev_urandom 2 "Settings file loading failed!" "is refused" \
    "$wexa --config /dev/urandom --input call.wav --report r.txt"
if [ "$sanitized" != 1 ]; then
    # 400 MB of samples need more than 800 MB (the bytes, then four times as many floats).
    check wexa_stream_beyond_memory 4 "Cannot open input file '-'!" "does not fit in memory" \
        "ulimit -v 800000; head -c 400000000 /dev/zero | $run --input -"
    truncate -s 900M big.pcm
    check wexa_file_beyond_memory 4 "Cannot open input file 'big.pcm'!" \
        "Error: the recording 'big.pcm' does not fit in memory." "ulimit -v 800000; $run --input big.pcm"
    check wexa_graph_file_beyond_memory 4 "Cannot open first input file 'big.pcm'!" \
        "Error: the recording 'big.pcm' does not fit in memory." \
        "ulimit -v 800000; $wexa --mode graph --config $cfg --input big.pcm --report g.txt"
    check wexa_signal_file_beyond_memory 3 "Cannot open input file 'big.pcm'!" \
        "Error: the recording 'big.pcm' does not fit in memory." \
        "ulimit -v 800000; $wexa --mode signal --input big.pcm --threshold 0.5"
    check fenq_file_beyond_memory 1 "Error opening source file!" \
        "Error: the recording 'big.pcm' does not fit in memory." \
        "ulimit -v 800000; $fenq -nologo -mode files -src file big.pcm -tstf call.wav"
    rm -f big.pcm
fi
# G.711 under an extensible header: the same rating as sox's decoding (once the 8-bit PCM reading
# of the code bytes gave wexa 1.00 and fenq a few percent).
# The whole report (every interval of every detector) is compared, not only the MOS.
for law in a-law mu-law; do
    check "wexa_decoded_$law" 0 "MOS = " "" \
        "$wexa --config $cfg --report $law-decoded.txt --input $law-decoded.wav"
    expected=$(grep '^MOS = ' out.txt)
    check "wexa_extensible_$law" 0 "$expected" "" \
        "$run --input $law-ext.wav && cmp r.txt $law-decoded.txt"
    check "fenq_extensible_$law" 0 "Percent value	100.00" "" \
        "$fenq -nologo -mode files -src file $law-decoded.wav -tstf $law-ext.wav"
done

[ "$failures" = 0 ] || { echo "input_bounds_test: $failures case(s) failed"; exit 1; }
echo "input_bounds_test: every case ended as expected"
