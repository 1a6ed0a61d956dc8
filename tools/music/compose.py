#!/usr/bin/env python3
"""Writes a Standard MIDI file from one of the game's scores.

    python3 tools/music/compose.py SCORE.txt OUT.mid

A score is a text file (see tools/music/scores/ and README.txt beside this
file). Its header names the parts; its sections hold the written lines and
the chords; its form says the order the sections are played in. Parts of
the kinds "chords", "bass" and "drums" are worked out from the chord symbols
and a rhythm pattern, unless a section writes their notes out itself.

Only the standard library is used, and the output depends on nothing but
the score: the same score always gives the same bytes.
"""

import re
import struct
import sys

TICKS = 480  # per quarter note

NOTE_STEPS = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}

# Chord qualities: the intervals above the root.
QUALITIES = {
    "": (0, 4, 7),
    "m": (0, 3, 7),
    "7": (0, 4, 7, 10),
    "maj7": (0, 4, 7, 11),
    "m7": (0, 3, 7, 10),
    "dim": (0, 3, 6),
    "dim7": (0, 3, 6, 9),
    "m7b5": (0, 3, 6, 10),
    "aug": (0, 4, 8),
    "sus4": (0, 5, 7),
    "sus2": (0, 2, 7),
    "6": (0, 4, 7, 9),
    "m6": (0, 3, 7, 9),
    "5": (0, 7),
}

# General MIDI drum keys for the drum patterns' letters.
DRUMS = {
    "S": (38, 1.0),    # side drum
    "s": (38, 0.55),   # side drum, soft (the strokes of a roll)
    "K": (35, 1.0),    # bass drum
    "k": (35, 0.6),
    "C": (49, 0.9),    # crash cymbal
    "c": (57, 0.6),
    "T": (81, 0.5),    # triangle
    "R": (59, 0.5),    # ride
}

KEYWORDS = ("title", "tempo", "meter", "tail", "voice", "chords", "bass", "drums", "form", "section", "harmony")

DURATIONS = {"1": 4.0, "2": 2.0, "4": 1.0, "8": 0.5, "16": 0.25, "32": 0.125}


class ScoreError(Exception):
    pass


def fail(where, message):
    raise ScoreError("%s: %s" % (where, message))


def parse_duration(text, where):
    """A note value such as 4, 8., 2+8 or 4t, in quarter notes."""
    total = 0.0
    for piece in text.split("+"):
        triplet = piece.endswith("t")
        if triplet:
            piece = piece[:-1]
        dots = len(piece) - len(piece.rstrip("."))
        base = piece.rstrip(".")
        if base not in DURATIONS:
            fail(where, "unknown note value %r" % text)
        value = DURATIONS[base]
        add = value
        for _ in range(dots):
            add /= 2
            value += add
        if triplet:
            value = value * 2 / 3
        total += value
    return total


def parse_pitch(text, where):
    """A pitch such as c4 (middle C), f#5 or bb3, as a MIDI key."""
    m = re.fullmatch(r"([a-g])(#|b|)(-?\d)", text)
    if not m:
        fail(where, "unknown pitch %r" % text)
    step = NOTE_STEPS[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)]
    return step + (int(m.group(3)) + 1) * 12


def parse_chord(text, where):
    """A chord symbol such as D, F#m, A7/C#, Bbmaj7 or N (no chord): the
    pitch classes of its tones from the root up, and of its bass."""
    if text in ("N", "-"):
        return None
    m = re.fullmatch(r"([A-G])(#|b|)([a-z0-9]*)(?:/([A-G])(#|b|))?", text)
    if not m or m.group(3) not in QUALITIES:
        fail(where, "unknown chord %r" % text)
    root = (NOTE_STEPS[m.group(1).lower()] + {"#": 1, "b": -1, "": 0}[m.group(2)]) % 12
    tones = [(root + i) % 12 for i in QUALITIES[m.group(3)]]
    bass = root
    if m.group(4):
        bass = (NOTE_STEPS[m.group(4).lower()] + {"#": 1, "b": -1, "": 0}[m.group(5)]) % 12
    return {"root": root, "tones": tones, "bass": bass}


def parse_line(text, where, bar):
    """Written notes: tokens PITCH[&PITCH...][:VALUE][' or !] or r[:VALUE].
    A value holds for the following tokens until another is given; ' plays
    the note short, ! accents it; | marks a bar line, which must fall where
    a bar ends. Returns (start, length, keys, accent, short) with times in
    quarter notes."""
    events = []
    time = 0.0
    value = 1.0
    bars = 0
    for token in text.split():
        if token == "|":
            bars += 1
            if abs(time - bars * bar) > 1e-6:
                fail(where, "bar %d lasts %g quarters, not %g" % (bars, time - (bars - 1) * bar, bar))
            continue
        accent = token.endswith("!")
        short = token.endswith("'")
        token = token.rstrip("!'")
        if ":" in token:
            token, value_text = token.split(":", 1)
            value = parse_duration(value_text, where)
        if token != "r":
            keys = [parse_pitch(p, where) for p in token.split("&")]
            events.append((time, value, keys, accent, short))
        time += value
    return events, time


def parse_pattern(text, where):
    """A rhythm pattern "VALUE: TOKEN TOKEN ...": one token per step of the
    note value; "_" holds the step before, "-" rests. Returns the steps as
    (start, length, token) and the pattern's length in quarter notes."""
    if ":" not in text:
        fail(where, "a pattern needs its step value, as in 8: 0 1 2 1")
    value_text, tokens = text.split(":", 1)
    step = parse_duration(value_text.strip(), where)
    steps = []
    tokens = tokens.split()
    for i, token in enumerate(tokens):
        if token == "_":
            if steps:
                start, length, tok = steps[-1]
                steps[-1] = (start, length + step, tok)
            continue
        if token != "-":
            steps.append((i * step, step, token))
    return steps, step * len(tokens)


def parse_options(words, where):
    options = {}
    for word in words:
        if "=" not in word:
            fail(where, "expected NAME=VALUE, found %r" % word)
        key, value = word.split("=", 1)
        options[key] = value.strip('"')
    return options


def split_quoted(text):
    return [w for w in re.findall(r'(?:[^\s"]+|"[^"]*")+', text)]


class Part:
    def __init__(self, kind, name, options, where):
        self.kind = kind
        self.name = name
        self.program = int(options.get("program", 0))
        self.volume = int(options.get("volume", 100))
        self.pan = int(options.get("pan", 64))
        self.reverb = int(options.get("reverb", 50))
        self.velocity = int(options.get("velocity", 80))
        self.gate = float(options.get("gate", 0.92))
        self.low = parse_pitch(options["low"], where) if "low" in options else (
            40 if kind == "bass" else 55)
        self.high = parse_pitch(options["high"], where) if "high" in options else self.low + 17
        self.voices = int(options.get("voices", 3))
        self.pattern = options.get("pattern")
        if kind in ("chords", "bass", "drums") and not self.pattern:
            fail(where, "part %s needs a pattern" % name)


class Section:
    def __init__(self, name, options):
        self.name = name
        self.options = options
        self.chords = None   # [(start, length, chord)]
        self.length = None   # in quarter notes
        self.lines = {}      # part name -> (events, length)
        self.copies = {}     # part name -> (other part, semitones)


class Score:
    def __init__(self, path):
        self.path = path
        self.title = ""
        self.tempo = 100.0
        self.meter = (4, 4)
        self.parts = []
        self.sections = {}
        self.form = []
        self.tail = 2.5
        self.read()

    def bar_length(self):
        return self.meter[0] * 4.0 / self.meter[1]

    def part(self, name, where):
        for p in self.parts:
            if p.name == name:
                return p
        fail(where, "no part named %r" % name)

    def read(self):
        section = None
        with open(self.path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        # A line that starts with white space continues the line before.
        joined = []
        for number, raw in enumerate(lines, 1):
            # A comment starts with # at the start of a line or after a space
            # (f#5 is a note).
            text = re.sub(r"(^|\s)#.*", "", raw).rstrip()
            if not text.strip():
                continue
            if raw[:1] in (" ", "\t") and joined:
                joined[-1] = (joined[-1][0], joined[-1][1] + " " + text.strip())
            else:
                joined.append((number, text.strip()))
        for number, text in joined:
            where = "%s:%d" % (self.path, number)
            words = split_quoted(text)
            head, rest = words[0], text[len(words[0]):].strip()
            if head == "title":
                self.title = rest
            elif head == "tempo":
                self.tempo = float(rest)
            elif head == "meter":
                num, den = rest.split("/")
                self.meter = (int(num), int(den))
            elif head == "tail":
                self.tail = float(rest)
            elif head in ("voice", "chords", "bass", "drums"):
                if section is not None:
                    fail(where, "parts are named before the first section")
                if words[1] in KEYWORDS:
                    fail(where, "a part may not be called %r" % words[1])
                self.parts.append(Part(head, words[1], parse_options(words[2:], where), where))
            elif head == "form":
                self.form = rest.split()
            elif head == "section":
                section = Section(words[1], parse_options(words[2:], where))
                if "from" in section.options:
                    base = self.sections.get(section.options["from"])
                    if base is None:
                        fail(where, "no section %r to copy" % section.options["from"])
                    section.chords = base.chords
                    section.length = base.length
                    section.lines = dict(base.lines)
                    section.copies = dict(base.copies)
                    for key, value in base.options.items():
                        section.options.setdefault(key, value)
                    section.options.pop("from")
                self.sections[section.name] = section
            elif section is None:
                fail(where, "unknown header line %r" % head)
            elif head == "|":
                fail(where, "a line of chords starts with the word chords")
            elif head == "harmony":
                section.chords, length = self.read_chords(rest, where)
                section.length = length
            else:
                self.part(head, where)
                if rest.startswith("="):
                    copy = rest[1:].split()
                    self.part(copy[0], where)
                    section.copies[head] = (copy[0], int(copy[1]) if len(copy) > 1 else 0)
                    section.lines.pop(head, None)
                else:
                    section.lines[head] = parse_line(rest, where, self.bar_length())
                    section.copies.pop(head, None)
        if not self.form:
            fail(self.path, "the score has no form")
        for name in self.form:
            if name not in self.sections:
                fail(self.path, "the form names no section %r" % name)

    def read_chords(self, text, where):
        """Bars split by |; the chords of a bar share it equally."""
        chords = []
        bar = self.bar_length()
        bars = [b.split() for b in text.split("|")]
        for i, symbols in enumerate(bars):
            if not symbols:
                fail(where, "bar %d has no chord" % (i + 1))
            share = bar / len(symbols)
            for j, symbol in enumerate(symbols):
                chords.append((i * bar + j * share, share, parse_chord(symbol, where)))
        return chords, bar * len(bars)


def chord_at(chords, time):
    for start, length, chord in chords:
        if start <= time + 1e-9 < start + length:
            return chord, start, length
    return None, 0, 0


def voicing(chord, part, previous):
    """The chord's tones placed between the part's low and high keys, the
    position closest to the previous voicing (or to the middle)."""
    tones = chord["tones"][:]
    if len(tones) < part.voices:
        tones = tones + [chord["root"]] * (part.voices - len(tones))
    elif len(tones) > part.voices:
        # Drop the fifth first: the root, third and seventh name the chord.
        fifth = (chord["root"] + 7) % 12
        if fifth in tones[1:]:
            tones.remove(fifth)
        tones = tones[:part.voices]
    centre = (part.low + part.high) / 2.0
    # A chord too wide for the range may reach above it, as little as it can.
    for high in range(part.high, part.high + 13):
        best = None
        for rotation in range(len(tones)):
            order = tones[rotation:] + tones[:rotation]
            for octave in range(1, 9):
                keys = []
                key = order[0] + octave * 12
                for pc in order:
                    while key % 12 != pc or (keys and key <= keys[-1]):
                        key += 1
                    keys.append(key)
                if keys[0] < part.low or keys[-1] > high:
                    continue
                if previous:
                    cost = sum(abs(a - b) for a, b in zip(keys, previous))
                else:
                    cost = abs(sum(keys) / len(keys) - centre)
                if best is None or cost < best[0]:
                    best = (cost, keys)
        if best is not None:
            return best[1]
    raise ScoreError("no voicing of %d tones between keys %d and %d" % (len(tones), part.low, part.high))


def bass_key(chord, part, token):
    base = part.low + (chord["bass"] - part.low) % 12
    root = part.low + (chord["root"] - part.low) % 12
    if token == "R":
        return [base]
    if token == "O":
        return [base + 12]
    if token == "P":     # root and its octave
        return [base, base + 12]
    if token in ("F", "T", "7"):
        interval = {"F": 7, "T": chord["tones"][1] - chord["root"], "7": 10}[token]
        pc = (chord["root"] + interval) % 12
        key = root + (pc - root) % 12
        if key - 12 >= part.low and abs(key - 12 - base) < abs(key - base):
            key -= 12
        return [key]
    if token == "D":     # a drone: root and fifth
        return [root, root + 7]
    raise ScoreError("unknown bass token %r" % token)


def chord_keys(chord, part, token, voiced):
    if token == "c":
        return voiced
    if token.isdigit():
        i = int(token)
        return [voiced[i % len(voiced)] + 12 * (i // len(voiced))]
    if token == "r":   # the chord without its lowest tone
        return voiced[1:]
    if token == "b":   # the chord's bass an octave under the voicing
        key = voiced[0] - 12
        while key % 12 != chord["bass"]:
            key -= 1
        return [key]
    raise ScoreError("unknown chord token %r" % token)


class Writer:
    """Collects note and controller events per part and writes them."""

    def __init__(self, score):
        self.score = score
        self.events = {p.name: [] for p in score.parts}
        self.tempo_events = []

    def note(self, part, start, length, key, velocity):
        velocity = max(1, min(127, int(round(velocity))))
        key = max(0, min(127, key))
        on = int(round(start * TICKS))
        off = max(on + 1, int(round((start + length) * TICKS)))
        self.events[part.name].append((on, 1, key, velocity))
        self.events[part.name].append((off, 0, key, 0))

    def compose(self):
        score = self.score
        time = 0.0
        previous = {}
        tempo = score.tempo
        for index, name in enumerate(score.form):
            section = score.sections[name]
            options = section.options
            tempo = float(options.get("tempo", score.tempo))
            dynamic = float(options.get("dynamic", 1.0))
            muted = set(options.get("mute", "").split(",")) - {""}
            length = section.length
            if length is None:
                length = max([l for _, l in section.lines.values()] or [0])
            if length <= 0:
                fail(score.path, "section %s is empty" % name)
            for part_name, (_, line_length) in section.lines.items():
                if line_length > length + 1e-6:
                    fail(score.path, "in section %s the line of %s lasts %g quarters, the section %g"
                         % (name, part_name, line_length, length))
            self.tempo_changes(time, length, tempo, float(options.get("rit", 1.0)))
            bar = score.bar_length()
            for part in score.parts:
                if part.name in muted:
                    continue
                velocity = part.velocity * dynamic
                pattern = options.get(part.name, part.pattern)
                if part.name in section.lines or part.name in section.copies:
                    source, shift = part.name, 0
                    if part.name in section.copies:
                        source, shift = section.copies[part.name]
                    if source not in section.lines:
                        fail(score.path, "section %s has no line %s to copy" % (name, source))
                    events, _ = section.lines[source]
                    for start, value, keys, accent, short in events:
                        gate = 0.5 if short else part.gate
                        accent_gain = 1.18 if accent else (1.06 if start % bar < 1e-9 else 1.0)
                        for key in keys:
                            self.note(part, time + start, value * gate, key + shift, velocity * accent_gain)
                elif part.kind == "voice" or pattern == "none" or section.chords is None:
                    continue
                elif part.kind == "drums":
                    self.drum_pattern(part, pattern, time, length, velocity)
                else:
                    previous[part.name] = self.chord_pattern(
                        part, pattern, section.chords, time, length, velocity, previous.get(part.name))
            time += length
        return time, tempo

    def tempo_changes(self, time, length, tempo, rit):
        if rit == 1.0:
            self.tempo_events.append((time, tempo))
            return
        steps = int(length)
        for i in range(steps):
            self.tempo_events.append((time + i, tempo * (1.0 - (1.0 - rit) * i / max(1, steps - 1))))

    def drum_pattern(self, part, pattern, time, length, velocity):
        steps, span = parse_pattern(pattern, self.score.path)
        offset = 0.0
        while offset < length - 1e-9:
            for start, step_length, token in steps:
                if offset + start >= length - 1e-9:
                    break
                for letter in token:
                    if letter not in DRUMS:
                        fail(self.score.path, "unknown drum %r" % letter)
                    key, gain = DRUMS[letter]
                    self.note(part, time + offset + start, 0.2, key, velocity * gain)
            offset += span

    def chord_pattern(self, part, pattern, chords, time, length, velocity, previous):
        voiced_cache = {}
        last = previous
        if pattern == "hold":
            # Each chord struck once and held until the next.
            for start, chord_length, chord in chords:
                if chord is None:
                    continue
                if part.kind == "bass":
                    keys = bass_key(chord, part, "R")
                else:
                    keys = voicing(chord, part, last)
                    last = keys
                for key in keys:
                    self.note(part, time + start, chord_length * 0.98, key, velocity)
            return last
        steps, span = parse_pattern(pattern, self.score.path)
        bar = self.score.bar_length()
        offset = 0.0
        while offset < length - 1e-9:
            for start, step_length, token in steps:
                at = offset + start
                if at >= length - 1e-9:
                    break
                chord, chord_start, chord_length = chord_at(chords, at)
                if chord is None:
                    continue
                # A step does not sound past the end of its chord.
                step_length = min(step_length, chord_start + chord_length - at)
                if part.kind == "bass":
                    keys = bass_key(chord, part, token)
                else:
                    if chord_start not in voiced_cache:
                        voiced_cache[chord_start] = voicing(chord, part, last)
                        last = voiced_cache[chord_start]
                    keys = chord_keys(chord, part, token, voiced_cache[chord_start])
                accent = 1.08 if at % bar < 1e-9 else 1.0
                for key in keys:
                    self.note(part, time + at, step_length * part.gate, key, velocity * accent)
            offset += span
        return last

    def write(self, path, end, final_tempo):
        score = self.score
        tail = int(round(score.tail * final_tempo / 60.0 * TICKS))
        end_tick = int(round(end * TICKS)) + tail
        tracks = [self.conductor_track(end_tick)]
        channel = 0
        for part in score.parts:
            if part.kind == "drums":
                ch = 9
            else:
                ch = channel
                channel += 1
                if channel == 9:
                    channel += 1
            tracks.append(self.part_track(part, ch, end_tick))
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS))
            for data in tracks:
                f.write(b"MTrk" + struct.pack(">I", len(data)) + data)

    def conductor_track(self, end_tick):
        events = []
        title = self.score.title.encode("utf-8")
        events.append((0, 0, b"\xff\x03" + varlen(len(title)) + title))
        num, den = self.score.meter
        events.append((0, 0, b"\xff\x58\x04" + bytes([num, den.bit_length() - 1, 24, 8])))
        last_tempo = None
        for time, bpm in self.tempo_events:
            micro = int(round(60000000 / bpm))
            if micro != last_tempo:
                events.append((int(round(time * TICKS)), 1, b"\xff\x51\x03" + micro.to_bytes(3, "big")))
                last_tempo = micro
        return encode_track(events, end_tick)

    def part_track(self, part, channel, end_tick):
        events = []
        name = part.name.encode("utf-8")
        events.append((0, 0, b"\xff\x03" + varlen(len(name)) + name))
        if channel != 9:
            events.append((0, 1, bytes([0xC0 | channel, part.program])))
        events.append((0, 2, bytes([0xB0 | channel, 7, part.volume])))
        events.append((0, 3, bytes([0xB0 | channel, 10, part.pan])))
        events.append((0, 4, bytes([0xB0 | channel, 91, part.reverb])))
        events.append((0, 5, bytes([0xB0 | channel, 93, 0])))
        # Notes off before notes on at the same tick, so repeated keys sound.
        for tick, on, key, velocity in sorted(self.events[part.name], key=lambda e: (e[0], e[1], e[2])):
            status = (0x90 if on else 0x80) | channel
            events.append((tick, 10 + on, bytes([status, key, velocity if on else 64])))
        return encode_track(events, end_tick)


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


def encode_track(events, end_tick):
    data = bytearray()
    now = 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        data += varlen(tick - now) + message
        now = tick
    data += varlen(max(0, end_tick - now)) + b"\xff\x2f\x00"
    return bytes(data)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: compose.py SCORE.txt OUT.mid\n")
        return 2
    try:
        score = Score(argv[1])
        writer = Writer(score)
        end, tempo = writer.compose()
        writer.write(argv[2], end, tempo)
    except (ScoreError, OSError, KeyError, ValueError) as error:
        sys.stderr.write("compose.py: %s\n" % error)
        return 1
    # The length in seconds, for the maker's report.
    seconds = 0.0
    marks = writer.tempo_events + [(end, None)]
    for (time, bpm), (next_time, _) in zip(marks, marks[1:]):
        seconds += (next_time - time) * 60.0 / bpm
    print("%s: %.1f s" % (argv[1], seconds + score.tail))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
