#!/usr/bin/env python3
"""Writes the tempo evaluation set: standard MIDI files of songs in common styles, each with one
tempo event (its known tempo), about a minute long, with drums, bass and chords or a melody as a
band would play them (and some variation from bar to bar), plus a few pieces without a steady beat.
The list of pieces and their tempi is songs.tsv. Deterministic: the same files on every run.

    make_songs.py OUTPUT_DIRECTORY
"""

import random
import struct
import sys
from pathlib import Path

PPQ = 480
KICK, SNARE, RIM, CLAP, CLOSED_HAT, PEDAL_HAT, OPEN_HAT, CRASH, RIDE, SHAKER, CONGA = 36, 38, 37, 39, 42, 44, 46, 49, 51, 70, 63
PROGRESSIONS = [[0, 5, 3, 4], [0, 3, 4, 4], [5, 3, 0, 4], [0, 0, 3, 4], [1, 4, 0, 0]]
SCALE = [0, 2, 4, 5, 7, 9, 11]


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


class Track:
    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def note(self, tick, channel, pitch, velocity, length):
        tick = max(0, int(tick))
        velocity = max(1, min(127, int(velocity)))
        self.events.append((tick, 1, bytes([0x90 | channel, pitch, velocity])))
        self.events.append((tick + max(1, int(length)), 0, bytes([0x80 | channel, pitch, 0])))

    def program(self, channel, number):
        self.events.append((0, -1, bytes([0xC0 | channel, number])))

    def meta(self, tick, kind, data):
        self.events.append((tick, -2, bytes([0xFF, kind]) + var_len(len(data)) + data))

    def chunk(self):
        body, last = b"", 0
        for tick, _, data in sorted(self.events, key=lambda e: (e[0], e[1])):
            body += var_len(tick - last) + data
            last = tick
        body += var_len(0) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + body


def write_midi(path, track):
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ)
    Path(path).write_bytes(header + track.chunk())


def chord_root(key, degree):
    return key + SCALE[degree % 7]


class Song:
    """A band: drums on channel 10, bass, chords and a lead, bar by bar."""

    def __init__(self, name, bpm, seed, beats_per_bar=4, swing=0.0):
        self.name, self.bpm, self.beats = name, bpm, beats_per_bar
        self.random = random.Random(seed)
        self.swing = swing
        self.track = Track()
        self.track.meta(0, 0x51, struct.pack(">I", int(round(60_000_000 / bpm)))[1:])
        self.track.meta(0, 0x58, bytes([beats_per_bar, 2, 24, 8]))
        self.key = 40 + self.random.randrange(0, 8)
        self.progression = self.random.choice(PROGRESSIONS)
        self.bars = max(8, int(round(60.0 * bpm / 60.0 / beats_per_bar)))

    def at(self, bar, beat):
        """The tick of a beat (fractional) in a bar, with swing on the off-beat eighths."""
        whole, fraction = int(beat), beat - int(beat)
        if abs(fraction - 0.5) < 1e-6:
            fraction += self.swing
        humanise = self.random.uniform(-6, 6)
        return (bar * self.beats + whole + fraction) * PPQ + humanise

    def drum(self, bar, beat, pitch, velocity, length=0.1):
        self.track.note(self.at(bar, beat), 9, pitch, velocity + self.random.uniform(-8, 8), length * PPQ)

    def bass(self, bar, beat, pitch, length, velocity=95):
        self.track.note(self.at(bar, beat), 0, pitch, velocity + self.random.uniform(-6, 6), length * PPQ)

    def chord(self, bar, beat, degree, length, velocity=70, channel=1, octave=12):
        root = chord_root(self.key, degree) + octave
        for interval in (0, SCALE[(degree + 2) % 7] - SCALE[degree % 7] + (12 if (degree + 2) % 7 < degree % 7 else 0),
                         SCALE[(degree + 4) % 7] - SCALE[degree % 7] + (12 if (degree + 4) % 7 < degree % 7 else 0)):
            self.track.note(self.at(bar, beat) + self.random.uniform(0, 8), channel, root + 12 + interval,
                            velocity + self.random.uniform(-6, 6), length * PPQ)

    def degree(self, bar):
        return self.progression[(bar // 2) % len(self.progression)] if self.bars > 16 else self.progression[bar % 4]

    def fill_crash(self, bar):
        if bar % 8 == 0:
            self.drum(bar, 0, CRASH, 100, 1.0)


def rock(song):
    song.track.program(0, 33); song.track.program(1, 29)
    for bar in range(song.bars):
        song.fill_crash(bar)
        d = song.degree(bar)
        for beat in (0, 2, 2.5):
            song.drum(bar, beat, KICK, 110)
        for beat in (1, 3):
            song.drum(bar, beat, SNARE, 112)
        for eighth in range(8):
            song.drum(bar, eighth / 2, CLOSED_HAT, 80 if eighth % 2 else 95)
        for eighth in range(8):
            song.bass(bar, eighth / 2, chord_root(song.key, d) - 12, 0.45)
        song.chord(bar, 0, d, 3.9, 75, octave=0)


def house(song):
    song.track.program(0, 38); song.track.program(1, 89)
    for bar in range(song.bars):
        d = song.degree(bar)
        for beat in range(4):
            song.drum(bar, beat, KICK, 118)
            song.drum(bar, beat + 0.5, OPEN_HAT, 85, 0.3)
        for beat in (1, 3):
            song.drum(bar, beat, CLAP, 100)
        for beat in (0.75, 1.5, 2.75, 3.5):
            song.bass(bar, beat, chord_root(song.key, d) - 12, 0.2)
        song.chord(bar, 0, d, 4.0, 60)


def hiphop(song):
    song.track.program(0, 34); song.track.program(1, 4)
    for bar in range(song.bars):
        d = song.degree(bar)
        for beat in (0, 1.75, 2.5):
            song.drum(bar, beat, KICK, 112)
        for beat in (1, 3):
            song.drum(bar, beat, SNARE, 115)
        for eighth in range(8):
            song.drum(bar, eighth / 2, CLOSED_HAT, 70 if eighth % 2 else 88)
        song.bass(bar, 0, chord_root(song.key, d) - 12, 1.5)
        song.bass(bar, 2.5, chord_root(song.key, d) - 12, 1.0)
        song.chord(bar, 0, d, 1.8, 55)
        song.chord(bar, 2, d, 1.8, 50)


def halftime(song):
    song.track.program(0, 38); song.track.program(1, 81)
    for bar in range(song.bars):
        d = song.degree(bar)
        song.drum(bar, 0, KICK, 118)
        song.drum(bar, 2.75, KICK, 100)
        song.drum(bar, 2, SNARE, 118)
        for sixteenth in range(16):
            song.drum(bar, sixteenth / 4, CLOSED_HAT, 90 if sixteenth % 4 == 0 else 65)
        song.bass(bar, 0, chord_root(song.key, d) - 12, 2.0, 100)
        for beat in range(4):
            song.track.note(song.at(bar, beat), 1, chord_root(song.key, d) + 24 + [0, 7, 12, 7][beat], 70, PPQ * 0.9)


def waltz(song):
    song.track.program(0, 32); song.track.program(1, 0)
    for bar in range(song.bars):
        d = song.degree(bar)
        song.bass(bar, 0, chord_root(song.key, d) - 12, 0.9, 90)
        song.chord(bar, 1, d, 0.8, 62)
        song.chord(bar, 2, d, 0.8, 58)
        if bar % 2 == 0:
            song.drum(bar, 0, KICK, 70)
        song.drum(bar, 1, PEDAL_HAT, 55)
        song.drum(bar, 2, PEDAL_HAT, 55)


def swing(song):
    song.track.program(0, 32); song.track.program(1, 0)
    for bar in range(song.bars):
        d = song.degree(bar)
        for beat in range(4):
            song.drum(bar, beat, RIDE, 90, 0.3)
            song.bass(bar, beat, chord_root(song.key, d) - 12 + [0, 4, 7, 9][beat] % 12, 0.9, 90)
        for beat in (1.5, 3.5):
            song.drum(bar, beat, RIDE, 70, 0.2)
        for beat in (1, 3):
            song.drum(bar, beat, PEDAL_HAT, 75)
        song.chord(bar, song.random.choice([0.5, 1.5, 2.5]), d, 0.6, 60)


def bossa(song):
    song.track.program(0, 32); song.track.program(1, 24)
    for bar in range(song.bars):
        d = song.degree(bar)
        for beat in (0, 1.5, 2, 3.5):
            song.drum(bar, beat, KICK, 85)
        for beat in (0, 0.75, 1.5, 2.5, 3.25):
            song.drum(bar, beat, RIM, 80)
        for eighth in range(8):
            song.drum(bar, eighth / 2, SHAKER, 60)
        song.bass(bar, 0, chord_root(song.key, d) - 12, 1.4)
        song.bass(bar, 1.5, chord_root(song.key, d) - 5, 0.4)
        song.bass(bar, 2, chord_root(song.key, d) - 12, 1.4)
        for beat in (0, 1.5, 2.5, 3):
            song.chord(bar, beat, d, 0.4, 58, octave=0)


def reggae(song):
    song.track.program(0, 33); song.track.program(1, 16)
    for bar in range(song.bars):
        d = song.degree(bar)
        song.drum(bar, 2, KICK, 110)
        song.drum(bar, 2, RIM, 100)
        for eighth in range(8):
            song.drum(bar, eighth / 2, CLOSED_HAT, 75 if eighth % 2 else 85)
        for beat in (0.5, 1.5, 2.5, 3.5):
            song.chord(bar, beat, d, 0.25, 75)
        song.bass(bar, 0, chord_root(song.key, d) - 12, 0.8, 100)
        song.bass(bar, 1.5, chord_root(song.key, d) - 5, 0.4, 90)
        song.bass(bar, 3, chord_root(song.key, d) - 10, 0.8, 95)


def funk(song):
    song.track.program(0, 36); song.track.program(1, 27)
    for bar in range(song.bars):
        d = song.degree(bar)
        for beat in (0, 0.75, 2.5):
            song.drum(bar, beat, KICK, 112)
        for beat in (1, 3):
            song.drum(bar, beat, SNARE, 118)
        for beat in (1.75, 2.25, 3.75):
            song.drum(bar, beat, SNARE, 45)
        for sixteenth in range(16):
            song.drum(bar, sixteenth / 4, CLOSED_HAT, 85 if sixteenth % 2 == 0 else 60)
        for beat in (0, 0.75, 1.5, 2.5, 3.25):
            song.bass(bar, beat, chord_root(song.key, d) - 12 + (12 if beat == 1.5 else 0), 0.2, 105)
        for beat in (0.5, 1.5, 2.5, 3.5):
            song.chord(bar, beat, d, 0.15, 70)


def dnb(song):
    song.track.program(0, 38); song.track.program(1, 89)
    for bar in range(song.bars):
        d = song.degree(bar)
        for beat in (0, 2.5):
            song.drum(bar, beat, KICK, 115)
        for beat in (1, 3):
            song.drum(bar, beat, SNARE, 118)
        for eighth in range(8):
            song.drum(bar, eighth / 2, CLOSED_HAT, 70)
        song.bass(bar, 0, chord_root(song.key, d) - 12, 3.5, 100)
        song.chord(bar, 0, d, 4.0, 50)


def ballad(song):
    song.track.program(0, 33); song.track.program(1, 0)
    for bar in range(song.bars):
        d = song.degree(bar)
        song.drum(bar, 0, KICK, 80)
        song.drum(bar, 2, SNARE, 85)
        for beat in range(4):
            song.drum(bar, beat, CLOSED_HAT, 55)
        song.bass(bar, 0, chord_root(song.key, d) - 12, 3.8, 85)
        for eighth in range(8):
            root = chord_root(song.key, d) + 12
            song.track.note(song.at(bar, eighth / 2), 1, root + [0, 7, 12, 16, 19, 16, 12, 7][eighth], 65, PPQ * 0.45)


def piano_pop(song):
    song.track.program(0, 32); song.track.program(1, 0)
    for bar in range(song.bars):
        d = song.degree(bar)
        for beat in range(4):
            song.chord(bar, beat, d, 0.8, 72 if beat % 2 == 0 else 62)
        song.bass(bar, 0, chord_root(song.key, d) - 12, 1.8, 88)
        song.bass(bar, 2, chord_root(song.key, d) - 12, 1.8, 84)


def disco(song):
    song.track.program(0, 38); song.track.program(1, 48)
    for bar in range(song.bars):
        d = song.degree(bar)
        for beat in range(4):
            song.drum(bar, beat, KICK, 112)
            song.drum(bar, beat + 0.5, OPEN_HAT, 90, 0.3)
        for beat in (1, 3):
            song.drum(bar, beat, SNARE, 105)
        for eighth in range(8):
            song.bass(bar, eighth / 2, chord_root(song.key, d) - 24 + (12 if eighth % 2 else 0), 0.4, 100)
        song.chord(bar, 0, d, 4.0, 55)


def punk(song):
    song.track.program(0, 33); song.track.program(1, 30)
    for bar in range(song.bars):
        d = song.degree(bar)
        song.fill_crash(bar)
        for beat in range(4):
            song.drum(bar, beat, KICK, 112)
            song.drum(bar, beat + 0.5, SNARE, 112)
            song.drum(bar, beat, CLOSED_HAT, 85)
        for eighth in range(8):
            song.bass(bar, eighth / 2, chord_root(song.key, d) - 12, 0.4, 100)
        song.chord(bar, 0, d, 3.9, 78, octave=0)


def rubato(song):
    """Piano played freely: phrases that speed up and slow down, no drums."""
    song.track.program(1, 0)
    tick = 0.0
    for phrase in range(song.bars // 2):
        d = song.degree(phrase)
        for i in range(8):
            step = PPQ * song.random.uniform(0.35, 1.6)
            root = chord_root(song.key, d) + 12
            song.track.note(tick, 1, root + song.random.choice([0, 4, 7, 12, 16]), song.random.uniform(40, 90), step * 1.5)
            if i % 4 == 0:
                song.track.note(tick, 1, root - 12, 60, step * 3)
            tick += step


def drone(song):
    """Pads held for bars on end: no rhythm at all."""
    song.track.program(1, 89)
    for bar in range(0, song.bars, 4):
        song.chord(bar, song.random.uniform(0, 0.5), song.degree(bar), 16.0, 60)


STYLES = {"rock": (rock, 4, 0.0), "house": (house, 4, 0.0), "hiphop": (hiphop, 4, 0.08), "halftime": (halftime, 4, 0.0),
          "waltz": (waltz, 3, 0.0), "swing": (swing, 4, 0.17), "bossa": (bossa, 4, 0.0), "reggae": (reggae, 4, 0.0),
          "funk": (funk, 4, 0.0), "dnb": (dnb, 4, 0.0), "ballad": (ballad, 4, 0.0), "pianopop": (piano_pop, 4, 0.0),
          "disco": (disco, 4, 0.0), "punk": (punk, 4, 0.0), "rubato": (rubato, 4, 0.0), "drone": (drone, 4, 0.0)}


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    listing = Path(__file__).with_name("songs.tsv")
    for seed, line in enumerate(listing.read_text().splitlines()):
        if not line.strip() or line.startswith("#"):
            continue
        name, style, bpm = line.split("\t")[:3]
        function, beats, swing_amount = STYLES[style]
        song = Song(name, float(bpm), 1000 + seed, beats, swing_amount)
        function(song)
        write_midi(out / f"{name}.mid", song.track)


if __name__ == "__main__":
    main()
