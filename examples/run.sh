#!/usr/bin/env bash
# Runs the programs on examples that the repository makes itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
echo "Nothing to run yet."
