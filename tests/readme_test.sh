#!/usr/bin/env bash
# Runs the command lines of README.md and of docs/*.md, so that the guide and the reference
# cannot drift from the programs. The build is installed into a temporary prefix whose bin/
# comes first on PATH, and a working folder gets the files the documents name (call.wav, ref.wav,
# deg.wav, refs/, degs/, calls/), made from the example recordings. Each document runs in its own
# fresh copy of that folder, so no document depends on the files another one writes. Every line
# of every ```sh block then runs there, in order, each in its own subshell with pipefail; it must
# end with 0, or with the status N that its comment names as "exit status N". Each ```python
# block runs with python3. A block right after the line "<!-- readme-test: not run -->"
# (installing packages, the whole suite, benchmarks) is not run; the scripts it names must exist
# and parse.
set -uo pipefail
build=$(realpath "${1:?usage: readme_test.sh BUILD_DIR SOURCE_DIR}")
source=$(realpath "${2:?usage: readme_test.sh BUILD_DIR SOURCE_DIR}")
# The recordings are made by sox from espeak-ng speech; without them the test is skipped.
for tool in sox espeak-ng python3; do
  command -v "$tool" >/dev/null || { echo "readme_test: $tool is missing, skipped"; exit 77; }
done
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
cmake --install "$build" --prefix "$top/prefix" >/dev/null || exit 1
export PATH="$top/prefix/bin:$PATH"
work="$top/template"
mkdir -p "$work"
bash "$source/examples/make_examples.sh" "$top/ex" >/dev/null || exit 1
cd "$work" || exit 1
cp "$top/ex/speech_8k.wav" call.wav
cp "$top/ex/speech_8k.wav" ref.wav
cp "$top/ex/noisy_8k.wav" deg.wav
mkdir refs degs calls
cp "$top/ex/speech_8k.wav" refs/a.wav
cp "$top/ex/speech_8k.wav" refs/b.wav
cp "$top/ex/noisy_8k.wav" degs/a.wav
cp "$top/ex/narrow_8k.wav" degs/b.wav
for f in clean noise_snr20 dropout_2ps tandem_2; do cp "$top/ex/graded/$f.wav" calls/; done

# One generated script per document: each command with the status it must end with.
make_script() {
awk -v q="'" -v doc="$1" '
  function flush_cmd() {
    if (cmd == "") return
    expect = 0
    if (match(cmd, /exit status -?[0-9]+/)) {
      expect = substr(cmd, RSTART + 12, RLENGTH - 12) + 0
      if (expect < 0) expect += 256
    }
    printf "( %s\n) >>\"$log\" 2>&1; rc=$?\n", cmd
    printf "[ \"$rc\" = %d ] || { echo \"%s line %d: exit status $rc, the text says %d\"; fail=1; }\n", expect, doc, start, expect
    cmd = ""
  }
  BEGIN { print "log=\"$1\"; fail=0"; mode = "" }
  mode == "" && /^```sh$/ { mode = (skip ? "skip" : "sh"); skip = 0; next }
  mode == "" && /^```python$/ { mode = "py"; pyn++; printf "cat >py%d.py <<%sPYEOF%s\n", pyn, q, q; skip = 0; next }
  mode == "" { if ($0 == "<!-- readme-test: not run -->") skip = 1; else if ($0 != "") skip = 0; next }
  /^```$/ {
    if (mode == "sh") flush_cmd()
    if (mode == "py") {
      print "PYEOF"
      printf "python3 py%d.py >>\"$log\" 2>&1 || { echo \"%s python block before line %d failed\"; fail=1; }\n", pyn, doc, NR
    }
    mode = ""; next
  }
  mode == "py" { print; next }
  mode == "skip" {
    for (i = 1; i <= NF; i++) if ($i ~ /\.sh$/) printf "bash -n \"$SRC/%s\" || { echo \"%s line %d: %s does not parse\"; fail=1; }\n", $i, doc, NR, $i
    next
  }
  mode == "sh" {
    line = $0
    if (cmd == "") { if (line ~ /^[ \t]*(#.*)?$/) next; start = NR }
    if (line ~ /\\$/) { cmd = cmd substr(line, 1, length(line) - 1) "\n"; next }
    cmd = cmd line
    flush_cmd()
  }
  END { print "exit $fail" }
' "$source/$1"
}

cd "$top" || exit 1
failed=0
docs=(README.md)
for doc in "$source"/docs/*.md; do docs+=("docs/${doc##*/}"); done
for doc in "${docs[@]}"; do
  name=${doc//\//_}
  script="$top/$name.run.sh"
  log="$top/$name.log.txt"
  make_script "$doc" >"$script" || exit 1
  cp -r "$top/template" "$top/work-$name"
  if ! (cd "$top/work-$name" && SRC="$source" bash -o pipefail "$script" "$log"); then
    echo "---- output of the commands of $doc:"
    tail -n 60 "$log"
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
echo "${docs[*]}: every command ran with the status it names"
