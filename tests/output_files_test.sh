#!/usr/bin/env bash
# The output files of wexa and fenq as a shell, a signal or another user meets them: the console
# redirected to a file as the report, standard input as the report, hard-linked targets on a full
# file system and killed during the copy, another user's file in a sticky folder, runs killed at
# random moments, name and path lengths at the system's limits, dangling links, /dev/shm, and the
# summary log. Cases that need root (a tmpfs mount, an unprivileged user) are skipped with the
# reason where they cannot run. Exit 0 when every case holds, 1 otherwise, 77 without sox.
set -uo pipefail
wexa=$(realpath "${1:?usage: output_files_test.sh WEXA FENQ CONFIG}")
fenq=$(realpath "${2:?usage: output_files_test.sh WEXA FENQ CONFIG}")
config=$(realpath "${3:?usage: output_files_test.sh WEXA FENQ CONFIG}")
command -v sox >/dev/null || { echo "output_files_test: sox is missing, skipped"; exit 77; }

top=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$top"
}
trap cleanup EXIT
chmod 755 "$top"  # the unprivileged user's cases read the recordings from here
cd "$top" || exit 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; }
md5() { md5sum < "$1" | cut -d' ' -f1; }
# Hidden entries left in a folder: a temporary file of an output shows here.
leftovers() { find "$1" -maxdepth 1 -name '.*' ! -name . | wc -l; }

# A steady tone, a pair for fenq, and a folder of pairs; a minute of noise for the long runs.
sox -n -r 8000 -b 16 -c 1 call.wav synth 3 sine 440 gain -6 2>/dev/null || exit 1
sox -n -r 8000 -b 16 -c 1 ref.wav synth 4 pinknoise gain -10 2>/dev/null || exit 1
sox ref.wav deg.wav lowpass 2000 2>/dev/null || exit 1
sox -n -r 8000 -b 16 -c 1 long.wav synth 60 pinknoise gain -10 2>/dev/null || exit 1
sox long.wav mid.wav trim 0 10 || exit 1
sox call.wav -t raw call.raw || exit 1
cp "$config" wexa.cfg
mkdir refs degs
cp ref.wav refs/a.wav
cp deg.wav degs/a.wav
chmod 644 ./*.wav wexa.cfg

# ---- The console's own file as the report: what a pipe receives is the answer ----
# OUT is the output path; a report named "con.json" is a link to /dev/stdout, so that the JSON
# form (chosen by the name) can be sent to the console too.
ln -s /dev/stdout con.json
console_cases=(
  "analysis positional|$wexa analysis /dev/stdout wexa.cfg call.wav"
  "analysis text|$wexa --input call.wav --report /dev/stdout"
  "analysis JSON|$wexa --input call.wav --report con.json"
  "graph positional|$wexa graph /dev/stdout wexa.cfg call.wav"
  "graph JSON|$wexa --mode graph --input call.wav --report con.json"
  "fenq reasons|$fenq -nologo -mode files -src file ref.wav -tstf deg.wav -fau /dev/stdout"
  "fenq pairs|$fenq -nologo -mode files -src file ref.wav -tstf deg.wav -specp 8 /dev/stdout"
  "fenq folder report|$fenq -nologo -mode folder -src folder refs .wav -tstf degs -frep /dev/stdout"
  "fenq generate|$fenq -nologo -mode generate -sn a0 -dst /dev/stdout"
)
for row in "${console_cases[@]}"; do
  name=${row%%|*}
  cmd=${row#*|}
  $cmd 2>/dev/null | cat > piped.txt
  [ -s piped.txt ] || fail "console, $name: nothing through a pipe"
  $cmd > over.txt 2>/dev/null
  status=$?
  [ $status -eq 0 ] || fail "console, $name, '>': status $status"
  cmp -s over.txt piped.txt || fail "console, $name, '>': the file differs from the pipe's output"
  printf 'EARLIER RUN\n' > appended.txt
  $cmd >> appended.txt 2>/dev/null
  { printf 'EARLIER RUN\n'; cat piped.txt; } > expected.txt
  cmp -s appended.txt expected.txt || fail "console, $name, '>>': earlier content or order lost"
done
# Standard error as the report: the report comes before the warning printed after it.
printf 'EARLIER RUN\n' > err.txt
"$wexa" --config wexa.cfg --input call.wav --report /dev/stderr >/dev/null 2>>err.txt
{ [ "$(head -1 err.txt)" = "EARLIER RUN" ] && sed -n 2p err.txt | grep -q '^Time; Average; ' &&
  tail -1 err.txt | grep -q '^Warning: no interval could be rated'; } ||
  fail "console, standard error: earlier content, report and warning not in order"
[ "$(leftovers .)" -eq 0 ] || fail "console: a temporary file was left"

# ---- Standard input as the report ----
for report in /dev/stdin /proc/self/fd/0; do
  cp call.raw in.raw
  "$wexa" --input - --report "$report" < in.raw > out.txt 2> err.txt
  status=$?
  [ $status -eq 4 ] || fail "stdin, $report: status $status, not 4"
  cmp -s in.raw call.raw || fail "stdin, $report: the recording was changed"
  grep -q "^Refused: the report file '$report' is the standard input" err.txt ||
    fail "stdin, $report: no refusal on stderr"
done

# ---- Runs killed at random moments: no temporary file stays, the earlier file is untouched ----
# Job control gives each run its own process group with SIGINT at its default action (a
# background job of a script would otherwise ignore it).
set -m
mkdir -p pairs/refs pairs/degs
for i in $(seq 1 12); do cp long.wav "pairs/refs/p$i.wav"; cp long.wav "pairs/degs/p$i.wav"; done
signal_cases=(
  "text|out.txt|$wexa --input long.wav --report killed/out.txt"
  "JSON|out.json|$wexa --input long.wav --report killed/out.json"
  "graph|out.txt|$wexa graph killed/out.txt wexa.cfg long.wav"
  "folder report|out.txt|$fenq -nologo -mode folder -src folder pairs/refs .wav -tstf pairs/degs -frep killed/out.txt"
  "generate|out.raw|$fenq -nologo -mode generate -sn long-noise -dst killed/out.raw"
)
killed=0
for row in "${signal_cases[@]}"; do
  name=${row%%|*}
  rest=${row#*|}
  file=${rest%%|*}
  cmd=${rest#*|}
  for sig in INT TERM HUP; do
    rm -rf killed && mkdir killed
    printf 'EARLIER RUN\n' > "killed/$file"
    $cmd >/dev/null 2>&1 &
    pid=$!
    sleep "0.$((RANDOM % 9 + 1))"
    kill -s "$sig" "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    number=$(kill -l "$sig")
    if [ $status -eq $((128 + number)) ]; then
      killed=$((killed + 1))
      [ "$(cat "killed/$file")" = "EARLIER RUN" ] || fail "signal $sig, $name: earlier file changed"
    elif [ $status -ne 0 ]; then
      fail "signal $sig, $name: status $status"
    fi
    entries=$(ls -A killed | tr '\n' ' ')
    [ "$entries" = "$file " ] || fail "signal $sig, $name: the folder holds '$entries'"
  done
done
set +m
[ $killed -gt 0 ] || fail "signals: no run was still running when its signal came"

# ---- Name and path lengths at the limits ----
long_name=$(printf 'n%.0s' $(seq 1 250))
for row in "txt|$wexa --input call.wav --report" "json|$wexa --input call.wav --report" \
           "txt|$wexa --mode graph --input call.wav --report"; do
  ext=${row%%|*}
  cmd=${row#*|}
  target="${long_name:0:$((255 - ${#ext} - 1))}.$ext"  # 255 bytes
  $cmd "$target" >/dev/null 2>&1
  status=$?
  { [ $status -eq 0 ] && [ -s "$target" ]; } || fail "a 255-byte name ($cmd): status $status"
  rm -f "$target"
done
for row in "-fau|-mode files -src file ref.wav -tstf deg.wav -fau" \
           "-frep|-mode folder -src folder refs .wav -tstf degs -frep" \
           "-dst|-mode generate -sn a0 -dst"; do
  option=${row%%|*}
  target="${long_name:0:251}.txt"
  "$fenq" -nologo ${row#*|} "$target" >/dev/null 2>&1
  status=$?
  { [ $status -eq 0 ] && [ -s "$target" ]; } || fail "a 255-byte name ($option): status $status"
  rm -f "$target"
  "$fenq" -nologo ${row#*|} "$(printf 'p%.0s' $(seq 1 1100))" >/dev/null 2>err.txt
  status=$?
  [ $status -eq 255 ] || fail "a path of 1100 characters ($option): status $status"
  grep -q "^Error: the path given with $option is too long: 1100 characters, at most 1023\.$" \
    err.txt || fail "a path of 1100 characters ($option): no reason on stderr"
done
# A path of 4095 characters (the longest the system takes): folders of 200 characters.
deep=$top/deep
while [ ${#deep} -lt 3800 ]; do deep="$deep/$(printf 'd%.0s' $(seq 1 200))"; done
mkdir -p "$deep"
target="$deep/$(printf 'r%.0s' $(seq 1 $((4095 - ${#deep} - 1 - 4)))).txt"
[ ${#target} -eq 4095 ] || fail "test set-up: the long path has ${#target} characters"
for earlier in "" "EARLIER RUN"; do
  [ -n "$earlier" ] && echo "$earlier" > "$target"
  "$wexa" --input call.wav --report "$target" >/dev/null 2>&1
  status=$?
  { [ $status -eq 0 ] && head -1 "$target" | grep -q '^Time; '; } ||
    fail "a path of 4095 characters (${earlier:-new}): status $status"
done

# ---- Dangling links: the target is created, the link stays ----
mkdir dangling
ln -s made/report.txt dangling/report.txt
ln -s made/signal.raw dangling/signal.raw
mkdir dangling/made
"$wexa" --input call.wav --report dangling/report.txt >/dev/null 2>&1
"$fenq" -nologo -mode generate -sn a0 -dst dangling/signal.raw >/dev/null 2>&1
for f in report.txt signal.raw; do
  { [ -L "dangling/$f" ] && [ -f "dangling/made/$f" ] && [ -s "dangling/made/$f" ]; } ||
    fail "dangling link $f: the link was replaced or its target not made"
done

# ---- /dev/shm: a regular file there is kept by a failed run, like anywhere else ----
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm=$(mktemp /dev/shm/output_files_test.XXXXXX)
  echo "EARLIER RUN" > "$shm"
  printf '[Common]\n' > empty.cfg  # no detector: graph mode stops after it checked the report
  "$wexa" graph "$shm" empty.cfg call.wav >/dev/null 2>&1
  status=$?
  [ $status -eq 6 ] || fail "/dev/shm: status $status, not 6"
  [ "$(cat "$shm")" = "EARLIER RUN" ] || fail "/dev/shm: a failed run changed the earlier file"
  "$wexa" --input call.wav --report "$shm" >/dev/null 2>&1
  head -1 "$shm" | grep -q '^Time; ' || fail "/dev/shm: the report was not written"
  rm -f "$shm"
else
  skip "/dev/shm: no writable /dev/shm"
fi

# ---- The summary log ----
mkdir log && cd log || exit 1
cp ../call.wav wexa_report.txt
before=$(md5 wexa_report.txt)
"$wexa" --config ../wexa.cfg --input wexa_report.txt --report ../r.txt >/dev/null 2>err.txt
status=$?
{ [ $status -eq 0 ] && [ "$(md5 wexa_report.txt)" = "$before" ]; } ||
  fail "log as the input: status $status, or the recording was changed"
grep -q "^Warning: the summary log './wexa_report.txt' is the input file 'wexa_report.txt'" err.txt ||
  fail "log as the input: no warning"
"$wexa" signal wexa_report.txt 0.5 >/dev/null 2>&1
[ "$(md5 wexa_report.txt)" = "$before" ] || fail "log as the signal-mode input: changed"
cp ../call.raw wexa_report.txt
before=$(md5 wexa_report.txt)
"$wexa" --config ../wexa.cfg --input - --report ../r.txt < wexa_report.txt >/dev/null 2>&1
[ "$(md5 wexa_report.txt)" = "$before" ] || fail "log as standard input: changed"
rm wexa_report.txt
mkdir wexa_report.txt
"$wexa" --config ../wexa.cfg --input ../call.wav --report ../r.txt >/dev/null 2>err.txt
status=$?
[ $status -eq 0 ] || fail "log a directory: status $status, not 0"
grep -q "^Warning: the summary log './wexa_report.txt' could not be written" err.txt ||
  fail "log a directory: no warning"
rmdir wexa_report.txt
ln -s ../call.wav "$(printf 'a\nb.wav')"
"$wexa" --config ../wexa.cfg --input "$(printf 'a\nb.wav')" --report ../r.txt >/dev/null 2>&1
[ "$(cat wexa_report.txt)" = "$(printf 'a\\nb.wav\t5.000000')" ] ||
  fail "a newline in the input's name: the log holds '$(cat wexa_report.txt)'"
cd "$top" || exit 1

# ---- Cases for root: a small full tmpfs, an unprivileged user ----
if [ "$(id -u)" -ne 0 ]; then
  skip "full file system, sticky folder, read-only log folder: not root"
else
  mkdir small
  if ! mount -t tmpfs -o size=2m tmpfs small 2>mount.err; then
    skip "full file system: tmpfs cannot be mounted here ($(head -1 mount.err))"
  else
    mounts+=("$top/small")
    # A hard-linked report on a full disk: refused before a byte changes, both names kept.
    head -c 300000 /dev/urandom > small/r.txt
    ln small/r.txt small/r2.txt
    old=$(md5 small/r.txt)
    head -c 4000000 /dev/zero > small/fill 2>/dev/null  # fills the rest
    "$wexa" graph small/r.txt wexa.cfg mid.wav > out.txt 2>&1
    status=$?
    [ $status -eq 3 ] || fail "full disk, hard link: status $status, not 3"
    grep -q "^Cannot write report file 'small/r.txt'!" out.txt || fail "full disk: no message"
    { [ "$(md5 small/r.txt)" = "$old" ] && [ "$(stat -c %h small/r.txt)" -eq 2 ]; } ||
      fail "full disk, hard link: the earlier file was changed"
    # The summary log on that full disk: no torn line, a warning. Its last page has 5 bytes
    # free, so a line would be cut after them.
    rm small/fill
    head -c 4091 /dev/zero | tr '\0' 'x' > small/wexa_report.txt
    head -c 4000000 /dev/zero > small/fill 2>/dev/null
    (cd small && "$wexa" --config ../wexa.cfg --input ../call.wav --report ../r.txt >/dev/null 2>../err.txt)
    [ "$(stat -c %s small/wexa_report.txt)" -eq 4091 ] ||
      fail "full disk: the summary log holds a torn line"
    grep -q "^Warning: the summary log './wexa_report.txt' could not be written" err.txt ||
      fail "full disk: the failed append was not said"
    rm -f small/fill small/wexa_report.txt
    # Killed during the copy into a hard-linked output: the signal waits for the copy, so the
    # file is the whole new one, never a part. The copy starts when the reservation changes
    # the file's size; the signal is sent at that moment. A generated signal of 22.8 MB gives
    # the copy time enough to be caught.
    umount small
    mount -t tmpfs -o size=64m tmpfs small || fail "tmpfs: second mount"
    "$fenq" -nologo -mode generate -sn normal-noise -dst whole.raw >/dev/null 2>&1
    new=$(md5 whole.raw)
    set -m
    for trial in 1 2; do
      head -c 100000 /dev/urandom > small/r.raw
      ln -f small/r.raw small/r2.raw
      "$fenq" -nologo -mode generate -sn normal-noise -dst small/r.raw >/dev/null 2>&1 &
      pid=$!
      while [ "$(stat -c %s small/r.raw)" -eq 100000 ] && kill -0 "$pid" 2>/dev/null; do :; done
      kill -TERM "$pid" 2>/dev/null
      wait "$pid"
      status=$?
      [ $status -eq 143 ] || echo "note: trial $trial ended with $status before its signal"
      [ "$(md5 small/r.raw)" = "$new" ] || fail "killed during the copy (trial $trial): a partial file"
      [ "$(md5 small/r2.raw)" = "$new" ] || fail "killed during the copy (trial $trial): the second name holds something else"
    done
    set +m
  fi

  if ! command -v setpriv >/dev/null; then
    skip "sticky folder, read-only log folder: no setpriv"
  else
    as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    # Another user's 0666 report in a sticky folder: written in place, owner and mode kept.
    mkdir sticky && chmod 1777 sticky
    echo "EARLIER RUN" > sticky/r.txt && chmod 0666 sticky/r.txt
    (cd sticky && as_nobody "$wexa" --config ../wexa.cfg --input ../call.wav --report r.txt >/dev/null 2>&1)
    status=$?
    [ $status -eq 0 ] || fail "sticky folder: status $status, not 0"
    head -1 sticky/r.txt | grep -q '^Time; ' || fail "sticky folder: the report was not written"
    [ "$(stat -c '%u %a' sticky/r.txt)" = "0 666" ] || fail "sticky folder: owner or mode changed"
    [ "$(leftovers sticky)" -eq 0 ] || fail "sticky folder: a temporary file was left"
    # A folder the user cannot write: the log is skipped with a warning, the status stays.
    mkdir readonly && chmod 755 readonly
    (cd readonly && as_nobody "$wexa" --config ../wexa.cfg --input ../call.wav --report /dev/null >/dev/null 2>../err.txt)
    status=$?
    [ $status -eq 0 ] || fail "read-only folder: status $status, not 0"
    grep -q "^Warning: the summary log './wexa_report.txt' could not be written: Permission denied" \
      err.txt || fail "read-only folder: no warning"
  fi
fi

if [ $failures -ne 0 ]; then
  echo "output_files_test: $failures case(s) failed"
  exit 1
fi
echo "output_files_test: every case held"
