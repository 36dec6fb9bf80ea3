#!/usr/bin/env bash
# Runs the benchmarks in a Release build and prints one table of every budget beside the figure
# it limits. Optionally compares with the JSON of an earlier run and flags every figure that got
# more than 20 % slower.
#
#   ./scripts/bench.sh [--compare EARLIER.json] [--filter REGEX] [--repetitions N]
#
# Each run's JSON is kept as bench-results/<date>.json (the path is printed), so that a later run
# can compare with it.
set -euo pipefail
cd "$(dirname "$0")/.."

compare=()
filter="."
repetitions=3

while [ $# -gt 0 ]; do
    case "$1" in
        --compare) compare=(--compare "$2"); shift 2 ;;
        --filter) filter="$2"; shift 2 ;;
        --repetitions) repetitions="$2"; shift 2 ;;
        *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
done

./scripts/setup.sh

jobs="${ZELTO_JOBS:-$(nproc)}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target zelto_bench

mkdir -p bench-results
out="bench-results/$(date -u +%Y%m%dT%H%M%SZ).json"
build/bench/zelto_bench --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json >/dev/null

python3 scripts/bench_table.py "$out" "${compare[@]}"
echo "Saved: $out"
