#!/usr/bin/env bash
# Instructions of one App::update on a still board of 500 and of 5,000 pictures (about 50 on
# screen), counted by callgrind. usage: bench/frame_callgrind.sh BUILD_DIR
set -euo pipefail
exe="${1:-build/bench}/bench/frame_cost"
frames=20
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for n in 500 5000; do
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out/cg.$n" "$exe" "$n" "$frames" \
    > /dev/null 2>&1
  total=$(grep -h '^summary:\|^totals:' "$out"/cg.$n* | awk '{s += $2} END {print s}')
  echo "$n pictures: $((total / frames)) instructions per frame"
done
