#!/usr/bin/env bash
# Measures the offline report's tempo on the evaluation set: the songs of scripts/tempo/songs.tsv,
# written as MIDI files by scripts/tempo/make_songs.py, rendered by FluidSynth with Debian's
# TimGM6mb sound font at 44.1, 48 and 96 kHz, and measured by zelto-snapshot; aubio's tempo
# command on the same files for comparison. Prints every estimate and the scores. Outside CI.
#
#   ./scripts/tempo_eval.sh
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

jobs="${ZELTO_JOBS:-$(nproc)}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target zelto-snapshot >/dev/null

work=build/tempo-eval
rm -rf "$work"
python3 scripts/tempo/make_songs.py "$work/midi"
results="$work/results.tsv"
: >"$results"

for rate in 44100 48000 96000; do
    mkdir -p "$work/$rate"
    for midi in "$work"/midi/*.mid; do
        name="$(basename "$midi" .mid)"
        fluidsynth -ni -q -g 1.0 -r "$rate" -F "$work/$rate/$name.wav" /usr/share/sounds/sf2/TimGM6mb.sf2 "$midi" >/dev/null 2>&1
    done

    build/tools/zelto-snapshot --measure-only "$work/$rate"/*.wav | python3 -c '
import json, sys
for line in sys.stdin:
    r = json.loads(line)
    bpm = r["measured"]["tempo"]["bpm"]
    print("zelto", sys.argv[1], r["file"][:-4], "null" if bpm is None else bpm, sep="\t")' "$rate" >>"$results"

    for wav in "$work/$rate"/*.wav; do
        bpm="$(aubio tempo -i "$wav" 2>/dev/null | awk '{print $1}')"
        printf 'aubio\t%s\t%s\t%s\n' "$rate" "$(basename "$wav" .wav)" "${bpm:-null}" >>"$results"
    done
done

python3 scripts/tempo/evaluate.py scripts/tempo/songs.tsv "$results"
