#!/usr/bin/env bash
# The whole test suite: installs what is missing, then builds and runs every test in the
# normal build (build/) and in the AddressSanitizer + UBSan build (build-asan/), and then runs
# each fuzz target for FUZZ_SECONDS (default 30; 0 leaves the fuzzing out) with fuzz/run.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
bash "$root/scripts/build.sh" "$root/build" -DWERROR=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")
bash "$root/scripts/build.sh" "$root/build-asan" -DSANITIZE=ON -DWERROR=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
fuzz_seconds=${FUZZ_SECONDS:-30}
if [ "$fuzz_seconds" != 0 ]; then
  bash "$root/fuzz/run.sh" "$fuzz_seconds"
fi
