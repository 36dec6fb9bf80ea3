#!/usr/bin/env python3
"""Prints the budgets of the benchmarks from a Google Benchmark JSON file, each figure beside its
limit, and optionally compares every figure with an earlier run's JSON (more than 20 % slower is
flagged). Exits with 1 when a comparison flags a figure."""

import argparse
import json
import re
import sys

SLOWER = 1.20
MODES = ["Spectrum", "Low", "High", "Stereo", "Amplitude", "BPM"]


def load(path):
    """Median (or single) results by benchmark name, times in the unit given, counters as read."""
    with open(path) as f:
        data = json.load(f)
    results = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        name = re.sub(r"/iterations:\d+|/real_time", "", name)
        results[name] = b
    return results


def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def rows(r):
    """(what, figure, unit, limit) for every budget whose benchmarks ran."""
    out = []
    floor = r.get("Floor", {}).get("ns/frame")
    if floor is not None:
        floor *= 1e9
        for m, name in enumerate(MODES):
            b = r.get(f"MeasuringChain/{m}")
            if b:
                out.append((f"audio thread, editor open, {name}: ns/frame above floor",
                            b["ns/frame"] * 1e9 - floor, "ns", 6.0 if m == 4 else 5.0))
        b = r.get("PassThroughOnly")
        if b:
            out.append(("audio thread, editor closed: ns/frame above floor", b["ns/frame"] * 1e9 - floor, "ns", 0.5))

    for name, b in sorted(r.items()):
        m = re.fullmatch(r"BlockTimes/(\d)/(\d+)/(\d+)", name)
        if not m:
            continue
        base = r.get(f"BlockTimes/0/{m.group(2)}/{m.group(3)}")
        if base:
            out.append((f"p99.9 block, {MODES[int(m.group(1))]}, {m.group(2)} Hz, {m.group(3)} samples: "
                        "x median block of Spectrum", b["p999_ns"] / base["p50_ns"], "x", 3.0))
            if "p999_instructions" in b and "p50_instructions" in base:
                out.append((f"p99.9 block in instructions, {MODES[int(m.group(1))]}, {m.group(2)} Hz, "
                            f"{m.group(3)} samples: x median of Spectrum",
                            b["p999_instructions"] / base["p50_instructions"], "x", 3.0))

    # Blocks back to back while the editor refreshes at 60 Hz of wall-clock time: the slow blocks
    # and the blocks right after refreshes of every mode beside those of a do-nothing processor.
    base = r.get(f"BackToBack/{len(MODES)}")
    for m, name in enumerate(MODES):
        b = r.get(f"BackToBack/{m}")
        if b and base:
            out.append((f"back to back, {name}: blocks over 20 us per second in blocks "
                        f"(do-nothing: {base['over20us_per_busy_second']:.0f})",
                        b["over20us_per_busy_second"], "", None))
            out.append((f"back to back, {name}: p99 after a refresh, ns per frame",
                        b["p99_after_refresh_ns_per_frame"], "ns", None))

    for name, b in sorted(r.items()):
        if name.startswith("ReconfigureFromAudioThread"):
            out.append((f"transport jump on the audio thread: {name}", ms(b) * 1e3, "us", 30.0))

    for rate, limit in (("48000", 2.0), ("192000", 8.0)):
        b = r.get(f"TempoAnalysis/{rate}")
        if b:
            out.append((f"AnalyseFrame at {rate} Hz", ms(b), "ms", limit))

    for m, name in enumerate(MODES):
        refresh = r.get(f"EditorRefresh/{m}/0")
        paint = r.get(f"EditorPaint/{m}/700/450")
        if refresh and paint:
            out.append((f"editor at 60 Hz, 700x450, {name}: % of a core",
                        60.0 * (ms(refresh) + ms(paint)) / 10.0, "%", 10.0 if m == 5 else 5.0))
    for m, name in enumerate(MODES):
        b = r.get(f"EditorRefresh/{m}/1")
        if b:
            out.append((f"editor refresh at 60 Hz with silence playing, {name}: % of a core", 6.0 * ms(b), "%", 0.3))
    for m, name in enumerate(MODES):
        b = r.get(f"EditorPaint/{m}/1920/1080")
        if b:
            out.append((f"whole-editor paint at 1920x1080, {name}", ms(b), "ms", 3.0))

    # The editor at 60 Hz as it repaints only what changed: refresh and paint per frame, as a share
    # of a core, playing and with the host stopped; the same run's whole repaint at every frame
    # beside it.
    for playing, state_name in ((1, "playing"), (0, "stopped")):
        for size, what, limit in (("700/450/1", "700x450", 2.0), ("1920/1080/1", "1920x1080", 6.0),
                                  ("700/450/2", "700x450 at scale 2", 6.0)):
            for m, name in enumerate(MODES):
                b = r.get(f"EditorFrame/{m}/{size}/{playing}/1")
                whole = r.get(f"EditorFrame/{m}/{size}/{playing}/0")
                if b and whole:
                    out.append((f"editor at 60 Hz, {what}, {name}, {state_name}: % of a core "
                                f"(whole repaints: {60.0 * ms(whole) / 10.0:.1f} %)",
                                60.0 * ms(b) / 10.0, "%", limit if playing else 0.3))

    # What every frame pays whatever is drawn (the peer's clear, an exact picture's black field)
    # and what a field rasterised outside the framework would pay to reach the window, beside the
    # field's curves as drawn now: as a share of a core at 60 Hz, no budget of their own.
    for size, what in (("700/450/1", "700x450"), ("1920/1080/1", "1920x1080"), ("700/450/2", "700x450 at scale 2")):
        for kind, part in enumerate(("the peer's clear", "the field's black", "a ready field's blit",
                                     "the field's curves as drawn now")):
            b = r.get(f"EditorFloor/{kind}/{size}")
            if b:
                out.append((f"floor at 60 Hz, {what}: {part}, % of a core", 60.0 * ms(b) / 10.0, "%", None))

    for m, name in enumerate(MODES):
        for kind, what in ((0, "a click on its button"), (1, "a resize")):
            b = r.get(f"FirstFrame/{m}/{kind}")
            if b:
                out.append((f"first frame at 1920x1080 after {what}, {name}", ms(b), "ms", 16.0))

    # The offline report's file-wide measurements, 10 ms per second of audio being 100 times real
    # time, beside the same file's decoding and two independent tools (no budget of their own).
    for name, what, limit in (("FileMeasurements", "report's file measurements", 10.0),
                              ("Decoding", "decoding alone", None),
                              ("Command/SoxStats", "sox stats", None),
                              ("Command/FfmpegEbur128TruePeak", "ffmpeg ebur128=peak=true", None)):
        b = r.get(name)
        if b:
            out.append((f"44.1 kHz stereo file, {what}: ms per second of audio", b["wall/audio"] * 1e3, "ms", limit))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--compare", help="JSON of an earlier run")
    args = parser.parse_args()
    now = load(args.results)

    print(f"{'budget':<92} {'figure':>10} {'limit':>8}  ")
    for what, figure, unit, limit in rows(now):
        if limit is None:
            print(f"{what:<92} {figure:>8.2f}{unit:>2} {'':>8}")
            continue
        verdict = "ok" if figure <= limit else "OVER"
        print(f"{what:<92} {figure:>8.2f}{unit:>2} {limit:>6.1f}{unit:>2}  {verdict}")

    if not args.compare:
        return 0

    before = load(args.compare)
    flagged = 0
    print(f"\n{'benchmark':<60} {'before ms':>12} {'now ms':>12}  change")
    for name in sorted(now):
        if name not in before:
            continue
        a, b = ms(before[name]), ms(now[name])
        change = b / a if a > 0 else 1.0
        flag = "SLOWER" if change > SLOWER else ""
        flagged += bool(flag)
        print(f"{name:<60} {a:>12.4f} {b:>12.4f}  {change:>5.2f}x {flag}")
    print(f"\n{flagged} figure(s) more than {round((SLOWER - 1) * 100)} % slower")
    return 1 if flagged else 0


if __name__ == "__main__":
    sys.exit(main())
