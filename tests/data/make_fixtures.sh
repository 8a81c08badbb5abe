#!/usr/bin/env bash
# Writes the audio fixtures of the tests into DIR with sox, so the readers are checked
# against files that an independent program wrote. Deterministic: same files every run.
set -euo pipefail
dir=${1:?usage: make_fixtures.sh DIR}
mkdir -p "$dir"
