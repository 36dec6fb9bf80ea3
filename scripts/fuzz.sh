#!/usr/bin/env bash
# Exploratory fuzzing, outside CI: random seeds, time-bound, one worker per core, and a corpus
# that persists between runs in build-fuzz/tests/fuzz/<fuzzer>/explore.
#
#   ./scripts/fuzz.sh [SECONDS] [state|stream]     (600 seconds each; both fuzzers by default)
#
# state: the settings reader. stream: the sample stream of a hostile host.
# Whatever a run finds lands in build-fuzz/tests/fuzz/<fuzzer>/explore-artifacts. Commit each
# finding to tests/fuzz/regressions/ (settings; with its reading in the golden table of
# tests/SettingsReaderTest.cpp, which fails until it has one) or tests/fuzz/stream-regressions/
# (sample stream; CI replays every file there), and mend the fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
fuzzers=("${2:-state}")
[ $# -ge 2 ] || fuzzers=(state stream)
jobs="${ZELTO_JOBS:-$(nproc)}"

./scripts/setup.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_SANITIZER=fuzz \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs" --target zelto_state_fuzzer zelto_stream_fuzzer

for fuzzer in "${fuzzers[@]}"; do
    case "$fuzzer" in
        state) seeds=(tests/fuzz/corpus tests/fuzz/regressions build-fuzz/tests/fuzz/state/generated); max_len=4096 ;;
        stream) seeds=(tests/fuzz/stream-corpus); [ -d tests/fuzz/stream-regressions ] && seeds+=(tests/fuzz/stream-regressions); max_len=1024 ;;
        *) echo "unknown fuzzer: $fuzzer (state or stream)" >&2; exit 2 ;;
    esac

    dir="build-fuzz/tests/fuzz/$fuzzer"
    mkdir -p "$dir/explore" "$dir/explore-artifacts"

    # -seed=0 draws a new seed each run; -fork runs the workers and survives (and records) crashes.
    "build-fuzz/tests/zelto_${fuzzer}_fuzzer" -seed=0 -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
        -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$dir/explore-artifacts/" "$dir/explore" "${seeds[@]}"

    echo "Findings of the $fuzzer fuzzer, if any: $dir/explore-artifacts"
    ls -l "$dir/explore-artifacts"
done
