#!/usr/bin/env bash
# Counts the instructions the audio thread executes per stereo frame inside processBlock, under
# valgrind's callgrind: a count that neither the machine's load nor its missing hardware counters
# change. Each of the chain benchmark's processors is run alone: the do-nothing processor (the
# floor), the pass-through with the editor long closed, and the measuring chain in every mode;
# the figures beside the floor are net of it. For another processor's build, count its
# instructions from the disassembly instead (the vector and per-sample loops of meter/MeterLanes.cpp
# and meter/ZeltoMeter.cpp).
#
#   ./scripts/instructions.sh [BENCH_BINARY]    (default: build/bench/zelto_bench, built first)
set -euo pipefail
cd "$(dirname "$0")/.."

bench="${1:-}"
if [ -z "$bench" ]; then
    ./scripts/setup.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "${ZELTO_JOBS:-$(nproc)}" --target zelto_bench
    bench=build/bench/zelto_bench
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Instructions per frame inside processBlock: the inclusive cost of every call divided by the
# frames those calls processed (512 a block).
per_frame() {
    python3 - "$1" <<'PYTHON'
import re, sys
names, calls, cost = {}, 0, 0
pending = None
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    match = re.match(r"(c?)fn=\((\d+)\)(?: (.*))?", line)
    if match:
        if match.group(3):
            names[match.group(2)] = match.group(3)
        if not match.group(1):
            continue
        pending = "::processBlock(juce::AudioBuffer<float>&" in names.get(match.group(2), "")
        continue
    if pending and line.startswith("calls="):
        calls += int(line.split()[0][6:])
        pending = "cost"
        continue
    if pending == "cost":
        cost += int(line.split()[1])
        pending = None
print(f"{cost / (calls * 512):.1f}")
PYTHON
}

printf '%-22s %s\n' "processor" "instructions per stereo frame (net of the floor)"
floor=""
for name in Floor PassThroughOnly MeasuringChain/0 MeasuringChain/1 MeasuringChain/2 MeasuringChain/3 \
    MeasuringChain/4 MeasuringChain/5; do
    valgrind --tool=callgrind --callgrind-out-file="$work/out" --compress-strings=yes \
        "$bench" --benchmark_filter="^$name\$" --benchmark_min_time=0.02 >/dev/null 2>&1
    figure="$(per_frame "$work/out")"
    if [ -z "$floor" ]; then
        floor="$figure"
        printf '%-22s %s\n' "$name" "$figure"
    else
        printf '%-22s %s (%s)\n' "$name" "$figure" "$(python3 -c "print(f'{$figure - $floor:.1f}')")"
    fi
done
