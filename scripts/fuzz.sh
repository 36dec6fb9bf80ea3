#!/usr/bin/env bash
# Exploratory fuzzing of the settings reader, outside CI: random seeds, time-bound, one worker per
# core, and a corpus that persists between runs in build-fuzz/tests/fuzz/explore.
#
#   ./scripts/fuzz.sh [SECONDS]        (600 by default)
#
# Whatever it finds lands in build-fuzz/tests/fuzz/explore-artifacts. Commit each finding to
# tests/fuzz/regressions/ with its reading in the golden table of tests/SettingsReaderTest.cpp
# (the unit test fails until it has one), and mend the fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
jobs="${ZELTO_JOBS:-$(nproc)}"

./scripts/setup.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_SANITIZER=fuzz \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs" --target zelto_state_fuzzer

dir=build-fuzz/tests/fuzz
mkdir -p "$dir/explore" "$dir/explore-artifacts"

# -seed=0 draws a new seed each run; -fork runs the workers and survives (and records) crashes.
build-fuzz/tests/zelto_state_fuzzer -seed=0 -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/explore-artifacts/" \
    "$dir/explore" tests/fuzz/corpus tests/fuzz/regressions "$dir/generated"

echo "Findings, if any: $dir/explore-artifacts"
ls -l "$dir/explore-artifacts"
