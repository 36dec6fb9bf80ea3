#!/usr/bin/env bash
# Batches at the machine's speed give what one process gives: --jobs 2 and the README's GNU
# parallel recipe (here with two job slots on this host, where the README shards over hosts)
# write the same report lines, in the same order, as a single process.
#
#   parallel_test.sh ZELTO_SNAPSHOT
set -euo pipefail

tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for i in 1 2 3 4 5; do
    sox -R -n -r 44100 -c 2 "$work/input-$i.wav" synth "$((i + 2))" pinknoise vol "0.$i"
done
printf '%s\n' "$work"/input-*.wav >"$work/files.txt"

"$tool" --measure-only --jobs 1 "$work"/input-*.wav >"$work/one-process.jsonl"
"$tool" --measure-only --jobs 2 "$work"/input-*.wav >"$work/two-jobs.jsonl"
parallel --will-cite --sshlogin 2/: --keep-order "$tool" --measure-only {} :::: "$work/files.txt" >"$work/parallel.jsonl"

[ "$(wc -l <"$work/one-process.jsonl")" -eq 5 ] || { echo "FAIL: not one line per input"; exit 1; }
cmp "$work/one-process.jsonl" "$work/two-jobs.jsonl" || { echo "FAIL: --jobs 2 differs"; exit 1; }
cmp "$work/one-process.jsonl" "$work/parallel.jsonl" || { echo "FAIL: the GNU parallel recipe differs"; exit 1; }
echo "5 inputs: one process, --jobs 2 and GNU parallel agree line for line"
