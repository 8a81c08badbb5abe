#!/usr/bin/env bash
# fuzz/run.sh [SECONDS]: builds the fuzz targets into build-fuzz/ (clang, libFuzzer, ASan and
# UBSan), makes their seeds and dictionaries, and runs each target for SECONDS (default 60).
# An input that crashes, leaks, breaks a property, runs out of memory or hangs is saved under
# fuzz/crashes/<target>/; the exit status is 1 when any target found one.
#
# Environment:
#   FUZZ_JOBS     targets run at once (default 4)
#   FUZZ_TARGETS  names of the targets to run, separated by blanks (default: all)
#   FUZZ_TIMEOUT  seconds one input may take before it counts as a hang (default 10)
#   FUZZ_RSS_MB   memory limit of one target in MiB (default 2048)
#   FUZZ_MALLOC_MB  limit of one allocation in MiB (default 256)
# A target's RSS_MB and MALLOC_MB in fuzz/targets.cmake replace the two limits for it.
# The corpus that each run grows is kept in build-fuzz/corpus/<target>/ for the next run; the
# logs are in build-fuzz/logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=${FUZZ_JOBS:-4}
timeout_s=${FUZZ_TIMEOUT:-10}
rss_mb=${FUZZ_RSS_MB:-2048}
malloc_mb=${FUZZ_MALLOC_MB:-256}
build=$root/build-fuzz

command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (bash scripts/setup.sh)" >&2; exit 1; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DFUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_targets -j "$jobs" >"$build/build.log" 2>&1 ||
  { tail -40 "$build/build.log"; exit 1; }
python3 "$root/fuzz/make_corpus.py" "$build/fuzz-data"

mkdir -p "$build/logs"
# The readers that take a path read a scratch file per target process: in memory where the
# machine has /dev/shm, since a disk file costs most of the time of each input.
scratch=$(mktemp -d /dev/shm/fuzz.XXXXXX 2>/dev/null || mktemp -d "$build/tmp.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
targets=()
while read -r name kind target_rss target_malloc; do
  [ -n "$name" ] || continue
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  [ "${target_rss:-0}" != 0 ] || target_rss=$rss_mb
  [ "${target_malloc:-0}" != 0 ] || target_malloc=$malloc_mb
  targets+=("$name:$kind:$target_rss:$target_malloc")
done <"$build/fuzz/targets.txt"
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no target of fuzz/targets.cmake is named by FUZZ_TARGETS='${FUZZ_TARGETS:-}'" >&2
  exit 1
fi

run_one() {
  local name=$1 kind=$2 target_rss=$3 target_malloc=$4
  local corpus=$build/corpus/$name crashes=$root/fuzz/crashes/$name
  mkdir -p "$corpus" "$crashes"
  local dirs=("$corpus" "$build/fuzz-data/seeds/$kind")
  [ -d "$root/fuzz/regression/$name" ] && dirs+=("$root/fuzz/regression/$name")
  local dict=()
  [ -s "$build/fuzz-data/dict/$kind.dict" ] && dict=(-dict="$build/fuzz-data/dict/$kind.dict")
  # The targets print their messages by the thousand: stdout and stderr of the code under test
  # are closed (-close_fd_mask=3); libFuzzer's and the sanitizers' reports still reach the log.
  # The outer timeout only guards against a run that stops answering altogether.
  TMPDIR=$scratch timeout -k 10 $((seconds + 120)) "$build/fuzz/fuzz_$name" \
    -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb="$target_rss" \
    -malloc_limit_mb="$target_malloc" \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$crashes/" "${dict[@]}" \
    "${dirs[@]}" >"$build/logs/$name.log" 2>&1
}

names=()
for entry in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  IFS=: read -r name kind target_rss target_malloc <<<"$entry"
  rm -f "$build/logs/$name.status"
  (
    status=0
    run_one "$name" "$kind" "$target_rss" "$target_malloc" || status=$?
    echo "$status" >"$build/logs/$name.status"
  ) &
  names+=("$name")
done
wait

passed=0
failed=0
printf '%-28s %-7s %12s %8s %8s %7s\n' target result executions cov ft corpus
for name in "${names[@]}"; do
  log=$build/logs/$name.log
  status=$(cat "$build/logs/$name.status" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  if [ "$status" -eq 0 ]; then
    result=ok
    passed=$((passed + 1))
  else
    result=FOUND
    failed=$((failed + 1))
  fi
  printf '%-28s %-7s %12s %8s %8s %7s\n' "$name" "$result" "${execs:-?}" "${cov:-?}" "${ft:-?}" \
    "${corp:-?}"
done
if [ "$failed" -gt 0 ]; then
  for name in "${names[@]}"; do
    log=$build/logs/$name.log
    if grep -qE '^(==[0-9]+==ERROR|SUMMARY|.*Test unit written to)' "$log"; then
      echo "---- $name ($log)"
      grep -E 'ERROR:|SUMMARY:|fuzz check failed|Test unit written to|^ +#[0-9] ' "$log" | head -20
    fi
  done
  echo "Inputs saved under fuzz/crashes/<target>/; replay one with build-fuzz/fuzz/fuzz_<target> FILE."
fi
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
