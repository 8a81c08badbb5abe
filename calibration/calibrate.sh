#!/usr/bin/env bash
# Runs the built wexa over the tuning set with one configuration and prints, per condition, the
# mean and range of the MOS, the clean forms against each talker's clean file, and the totals
# (clean mean and minimum; clean forms: mean, min, largest drop from the talker's clean file;
# share of within-family pairs of levels in the right order, over the families of the clean file
# and of its gated form; conditions above clean; wall time).
#
#   calibration/calibrate.sh [CFG] [SET_DIR] [WEXA]
#       CFG      configuration (default wexa/wexa.cfg)
#       SET_DIR  the tuning set of make_tuning_set.sh (default out/tuning; made when missing)
#       WEXA     the program (default build/wexa/wexa)
# JOBS (default 6) files are analysed at once; INTERVAL, when set, is passed as --time-interval
# (otherwise wexa's default of 0.68 s applies, as for a user who gives none). The MOS of every
# file is left in SET_DIR/results-<cfg name>.tsv.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cfg=$(realpath "${1:-$root/wexa/wexa.cfg}")
set_dir=${2:-$root/out/tuning}
wexa=$(realpath "${3:-$root/build/wexa/wexa}")
jobs=${JOBS:-6}
interval=${INTERVAL:+--time-interval $INTERVAL}
[ -x "$wexa" ] || { echo "calibrate.sh: no wexa at $wexa (build first: bash scripts/build.sh build)" >&2; exit 2; }
[ -f "$set_dir/manifest.tsv" ] || bash "$here/make_tuning_set.sh" "$set_dir"
set_dir=$(cd "$set_dir" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$cfg" .cfg)
results=$set_dir/results-$name.tsv

start=$(date +%s.%N)
tail -n +2 "$set_dir/manifest.tsv" | cut -f1 |
  WEXA="$wexa" CFG="$cfg" SET="$set_dir" WORK="$work" IVL="$interval" xargs -P "$jobs" -I{} sh -c '
    cd "$WORK" && mos=$("$WEXA" --mode analysis --config "$CFG" --input "$SET/wav/$1" \
      --report "$WORK/$1.txt" $IVL | sed -n "s/^MOS = //p")
    rm -f "$WORK/$1.txt"
    printf "%s\t%s\n" "$1" "${mos:-nan}"' _ {} | LC_ALL=C sort >"$results"
end=$(date +%s.%N)
python3 "$here/summarise.py" "$set_dir/manifest.tsv" "$results" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
