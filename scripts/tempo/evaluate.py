#!/usr/bin/env python3
"""Scores tempo estimates against the evaluation set's known tempi (songs.tsv).

    evaluate.py SONGS_TSV RESULTS_TSV

RESULTS_TSV has one line per estimate: method, rate, song name, and the tempo in BPM or "null".
A tempo is right within 2 % of the known one; half, double, three quarters and four thirds of
it are octave errors and count as wrong. Prints every estimate and, per method and rate, how many
pieces with a steady beat got a tempo, how many of those were right, and how many pieces without
a steady beat got none."""

import collections
import sys

RATIOS = {0.5: "half", 2.0: "double", 0.75: "3/4", 4.0 / 3.0: "4/3"}


def verdict(truth, estimate):
    if estimate is None:
        return "null"
    ratio = estimate / truth
    if abs(ratio - 1.0) <= 0.02:
        return "right"
    for octave, name in RATIOS.items():
        if abs(ratio / octave - 1.0) <= 0.02:
            return name
    return "wrong"


def main():
    songs = {}
    for line in open(sys.argv[1]):
        if line.startswith("#") or not line.strip():
            continue
        name, style, bpm, beat = line.rstrip("\n").split("\t")
        songs[name] = (float(bpm), beat)

    results = collections.defaultdict(dict)
    for line in open(sys.argv[2]):
        method, rate, name, value = line.rstrip("\n").split("\t")
        results[(method, rate)][name] = None if value in ("null", "") else float(value)

    print(f"{'song':<16} {'bpm':>6}  " + "  ".join(f"{m}@{r:>6}" for m, r in sorted(results)))
    for name, (bpm, beat) in songs.items():
        cells = []
        for key in sorted(results):
            estimate = results[key].get(name)
            shown = "null" if estimate is None else f"{estimate:.1f}"
            cells.append(f"{shown:>7} {verdict(bpm, estimate) if beat == 'steady' else ('ok' if estimate is None else 'given'):<6}")
        print(f"{name:<16} {bpm:>6.0f}  " + "  ".join(cells))

    print()
    for key in sorted(results):
        steady = [n for n, (_, beat) in songs.items() if beat == "steady"]
        free = [n for n, (_, beat) in songs.items() if beat == "none"]
        given = [n for n in steady if results[key].get(n) is not None]
        right = [n for n in given if verdict(songs[n][0], results[key][n]) == "right"]
        octave = [n for n in given if verdict(songs[n][0], results[key][n]) in RATIOS.values()]
        nulls = [n for n in free if results[key].get(n) is None]
        print(f"{key[0]} at {key[1]} Hz: tempo given for {len(given)} of {len(steady)} steady pieces "
              f"({100.0 * len(given) / len(steady):.0f} %), right {len(right)} of {len(given)} "
              f"({100.0 * len(right) / max(1, len(given)):.0f} %), octave errors {len(octave)}, "
              f"other errors {len(given) - len(right) - len(octave)}; null for {len(nulls)} of {len(free)} pieces without a beat")


if __name__ == "__main__":
    main()
