#!/usr/bin/env bash
# The whole test suite: installs what is missing, then builds and runs every test in the
# normal build (build/) and in the AddressSanitizer + UBSan build (build-asan/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
bash "$root/scripts/build.sh" "$root/build" -DWERROR=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")
bash "$root/scripts/build.sh" "$root/build-asan" -DSANITIZE=ON -DWERROR=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")
