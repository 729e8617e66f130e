"""vok import and vok midi, held against programs not written here.

- MIDI files from other programs: small tunes written as ABC notation here and
  turned into MIDI by abc2midi (Debian's abcmidi), files written with mido
  (Debian's python3-mido) with running status, several tracks, tempo changes,
  overlapping notes and sysex, and real songs (Debian's openttd-openmsx). For
  each, the onsets that mido reads from the same file, quantised here by hand,
  must be the rows of the score that `vok import` writes, which vok_compiler
  must convert.
- The round trip: for generated rolls, `vok import --shift 0` on the file that
  `vok midi` wrote gives the roll back (empty rows at the end apart), with and
  without --held.
- Damaged and refused files: the message, the exit status, and no score.

The mido parts run under Debian's own Python (/usr/bin/python3), which has
mido; they fail in CI when it is missing and are skipped elsewhere.
"""

import glob
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402
import score_model  # noqa: E402
import vok_properties  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_PYTHON = "/usr/bin/python3"
CANDIDATES = [1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 20, 24, 28]

TUNES = {
    "scale.abc": """X:1
T:Scale in C
M:4/4
L:1/8
Q:1/4=120
K:C
CDEF GABc|cBAG FEDC|]
""",
    "chords.abc": """X:1
T:Chords and two voices
M:3/4
L:1/4
K:G
V:1
[GBd] [Ace] [Bdg]|d2 B|G3|]
V:2
G,2 D,|G,2 D,|G,3|]
""",
    "triplets.abc": """X:1
T:Triplets in six eight
M:6/8
L:1/8
K:D
(3DEF (3GAB|d3 A3|f2e d2c|d6|]
""",
}

MIDO_SONGS = r'''
import mido, sys
folder = sys.argv[1]
# Several tracks, a tempo change, overlapping notes of one key, sysex, a
# note-off as velocity 0 (written with running status) and as 0x80.
m = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack(); m.tracks.append(conductor)
conductor.append(mido.MetaMessage("track_name", name="Mido song", time=0))
conductor.append(mido.MetaMessage("time_signature", numerator=3, denominator=4, time=0))
conductor.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
conductor.append(mido.MetaMessage("set_tempo", tempo=400000, time=960))
melody = mido.MidiTrack(); m.tracks.append(melody)
melody.append(mido.Message("sysex", data=[0x7E, 0x7F, 0x09, 0x01], time=0))
for step, key in enumerate([60, 62, 64, 65, 67, 69, 71, 72]):
    melody.append(mido.Message("note_on", note=key, velocity=90, time=0 if step == 0 else 0))
    melody.append(mido.Message("note_on", note=key, velocity=0, time=240))
melody.append(mido.Message("note_on", note=64, velocity=80, time=0))
melody.append(mido.Message("note_on", note=64, velocity=80, time=120))   # overlaps itself
melody.append(mido.Message("note_off", note=64, velocity=0, time=120))
melody.append(mido.Message("note_off", note=64, velocity=0, time=120))
bass = mido.MidiTrack(); m.tracks.append(bass)
bass.append(mido.MetaMessage("track_name", name="Bass", time=0))
for key in [36, 43, 36, 43]:
    bass.append(mido.Message("note_on", channel=1, note=key, velocity=70, time=0))
    bass.append(mido.Message("note_off", channel=1, note=key, velocity=0, time=480))
drums = mido.MidiTrack(); m.tracks.append(drums)
for i in range(8):
    drums.append(mido.Message("note_on", channel=9, note=36, velocity=100, time=0 if i == 0 else 180))
    drums.append(mido.Message("note_off", channel=9, note=36, velocity=0, time=60))
m.save(folder + "/mido_tracks.mid")
# Format 0, a division of 96, onsets off the grid by a little.
m = mido.MidiFile(type=0, ticks_per_beat=96)
t = mido.MidiTrack(); m.tracks.append(t)
for key, wait in [(50, 0), (57, 49), (62, 47), (66, 22), (69, 26), (74, 24)]:
    t.append(mido.Message("note_on", note=key, velocity=64, time=wait))
t.append(mido.Message("note_off", note=74, velocity=0, time=96))
m.save(folder + "/mido_format0.mid")
# Shifts of +6, -6 and +12 put as many onsets in range: the octave is taken;
# an onset half a row from the grid at 4 rows per beat goes to the later row.
m = mido.MidiFile(type=0, ticks_per_beat=96)
t = mido.MidiTrack(); m.tracks.append(t)
last = 0
for tick, key in [(0, 25), (12, 45), (24, 66), (48, 25), (72, 66)]:
    t.append(mido.Message("note_on", note=key, velocity=64, time=tick - last))
    t.append(mido.Message("note_off", note=key, velocity=0, time=6))
    last = tick + 6
m.save(folder + "/mido_ties.mid")
'''


def grid_lead(division, rows_per_beat, phase):
    """Row r of the grid from tick |phase| is at tick (2 r d + d - lead) / (2 rows)."""
    offset = phase % division * rows_per_beat % division
    return 3 * division - 2 * offset if 2 * offset > division else division - 2 * offset


def quantised(info, rows_per_beat, phase, shift="auto", drop=False):
    """shift, {row: set of note names}, and the notes gathered into chords and
    how far, by hand from mido's notes, on the grid vok names."""
    notes = sorted((n for n in info["notes"] if n[2] != 10), key=lambda n: n[0])
    division = info["division"]
    # Chords: an onset within a sixteenth note and half a row of the chord's
    # first starts with it.
    span = min(division // 4, division // (2 * rows_per_beat))
    starts, chord = [], None
    for tick, _, _, _ in notes:
        if chord is None or tick - chord > span:
            chord = tick
        starts.append(chord)
    lead = grid_lead(division, rows_per_beat, phase)

    def row_at(tick):
        return (2 * tick * rows_per_beat + lead) // (2 * division)

    spreads = [n[0] - t for n, t in zip(notes, starts) if n[0] != t]
    gathering = (len(spreads), max(spreads, default=0) * rows_per_beat / division)
    if shift == "auto":
        def score(s):
            return (sum(31 <= key + s <= 60 for _, key, _, _ in notes), s % 12 == 0, -abs(s), s > 0)
        shift = max(range(-127, 128), key=score)
    rows, holes = {}, []
    for (_, key, _, _), tick in zip(notes, starts):
        k = key + shift
        if not 31 <= k <= 60:
            if drop:
                holes.append(None)
                continue
            while k < 31:
                k += 12
            while k > 60:
                k -= 12
        row = row_at(tick)
        holes.append((row, k, tick))
        rows.setdefault(row, set()).add(score_model.NOTES[k - 31])
    return shift, rows, gathering, holes


def seconds_at(info, tick):
    """The seconds of a tick (a fraction, or before 0) by the file's tempo map."""
    tempos = [t for t in info["tempos"] if t[0] > 0]
    first = [t[1] for t in info["tempos"] if t[0] == 0]
    tempo, here, seconds = (first[-1] if first else 500000), 0, 0.0
    for at, microseconds in tempos:
        if at >= tick:
            break
        seconds += (at - here) * tempo / info["division"] / 1e6
        here, tempo = at, microseconds
    return seconds + (tick - here) * tempo / info["division"] / 1e6


def measured(info, rows_per_beat, phase, shift):
    """Measured here from mido's times: the notes within 30 ms of their row,
    the furthest in ms, and the notes merged into a hole a chord struck at
    another tick holds on the same row."""
    _, _, _, holes = quantised(info, rows_per_beat, phase, shift)
    division = info["division"]
    lead = grid_lead(division, rows_per_beat, phase)
    times = sorted(n[3] for n in info["times"] if n[2] != 10)
    within, furthest, merged, struck = 0, 0.0, 0, {}
    notes = sorted((n for n in info["notes"] if n[2] != 10), key=lambda n: n[0])
    for note, hole, played in zip(notes, holes, times):
        if hole is None:
            continue
        row, k, start = hole
        grid_tick = (2 * row * division + division - lead) / (2 * rows_per_beat)
        ms = abs(played - seconds_at(info, grid_tick)) * 1000
        within += ms <= 30 + 1e-6
        furthest = max(furthest, ms)
        if (row, k) in struck and struck[(row, k)] != start:
            merged += 1
        struck[(row, k)] = start
    return within, furthest, merged


def comb_rule(rows, rows_per_beat, row_count):
    """|rows| as the comb allows them on the usual strip (a beat 8 mm, a tooth
    sounding again 4 mm after its last note at the soonest): a note struck
    again sooner moves a row later where that row is free, else it is
    dropped. Returns the rows and how many notes were moved and dropped."""
    least = -(-4 * rows_per_beat // 8)  # rows of 8 / rows_per_beat mm in 4 mm, rounded up
    last, out, moved, dropped = {}, {}, 0, 0
    carried = {}
    for row in range(row_count):
        notes = set(rows.get(row, set())) | carried.pop(row, set())
        kept = set()
        for note in sorted(notes):
            if note in last and row - last[note] < least:
                following = rows.get(row + 1, set()) | carried.get(row + 1, set())
                if row + 1 < row_count and note not in following and row + 1 - last[note] >= least:
                    carried.setdefault(row + 1, set()).add(note)
                    moved += 1
                else:
                    dropped += 1
                continue
            last[note] = row
            kept.add(note)
        if kept:
            out[row] = kept
    return out, moved, dropped


def score_rows(score):
    """{row: set of note names} of a score that vok import wrote."""
    lines = score.replace(b"\r\n", b"\n").decode("utf-8", "replace").split("\n")
    body = lines[1:lines.index("END")]
    rows = {}
    for number, line in enumerate(body):
        text = line.split("\t")[0]
        tokens = {text[i:i + 3] for i in range(0, len(text), 3)}
        if tokens:
            rows[number] = tokens
    return rows


SUMMARY = re.compile(
    rb"vok: song.mid: (\d+) rows? per beat from tick (\d+): (\d+) of (\d+) notes? \(([\d.]+)%\) within "
    rb"30 ms of (?:its|their) row, the furthest ([\d.]+) ms off; (\d+) merged into a hole struck on "
    rb"(?:its|their) row\r?\n")


def keeps(within, merged, notes):
    return within >= 0.9 * notes and merged <= 0.02 * notes


def check_song(vok, compiler, path, info, options=(), report=None):
    """vok import of a file held against mido's reading of it: the rows, the
    summary's words against what was measured here, the coarsest grid that
    keeps the music, and the round trip through vok midi."""
    with open(path, "rb") as f:
        data = f.read()
    args = ["import", "song.mid", "-o", "song.txt"] + list(options)
    _, err, status, _, files = runner.run(vok, {"song.mid": data}, args)
    if status != 0:
        return [f"vok import exits {status}: {err!r:.300}"]
    problems = []
    fit = SUMMARY.search(err)
    if not fit:
        return [f"no grid in the summary {err!r:.600}"]
    rows_per_beat, phase, within, count, _, furthest, merged = (
        float(g) if b"." in g else int(g) for g in fit.groups())
    if "--rows-per-beat" in options and rows_per_beat != int(options[options.index("--rows-per-beat") + 1]):
        problems.append(f"{rows_per_beat} rows per beat, not as asked")
    if rows_per_beat not in CANDIDATES and "--rows-per-beat" not in options:
        problems.append(f"{rows_per_beat} rows per beat is no grid vok offers")
    score = files.get("song.txt", b"")
    header = score.replace(b"\r\n", b"\n").split(b"\n")[0]  # CR LF on Windows
    said = b"" if phase == 0 else b", from tick %d" % phase
    rows_words = b"row" if rows_per_beat == 1 else b"rows"
    if not re.search(rb"\ttempo [\d.]+ bpm, %d %s per beat%s($|, by )" % (rows_per_beat, rows_words, said),
                     header):
        problems.append(f"the header {header!r} does not name the grid")
    shift, expected, (gathered, spread), _ = quantised(info, rows_per_beat, phase)
    if gathered:
        words = (f"vok: song.mid: {gathered} note{'' if gathered == 1 else 's'} struck with a chord, "
                 f"up to {spread:.2f} of a row after its first, {'is' if gathered == 1 else 'are'} put on "
                 "its row\n")
        if vok.console(words) not in err:
            problems.append(f"the chords are told as {err!r:.600}, not {words!r}")
    summary = re.search(rb"shift ([+-]\d+), ", err)
    if not summary or int(summary.group(1)) != shift:
        problems.append(f"summary {err!r:.300}, expected shift {shift:+d}")
    got = score_rows(score)
    # The comb's limit: a note struck again too soon is moved or dropped.
    written = score.replace(b"\r\n", b"\n").split(b"\n")
    row_count = written.index(b"END") - 1 if b"END" in written else 0
    expected, moved, dropped = comb_rule(expected, rows_per_beat, row_count)
    told = re.search(rb"struck again too soon: (?:(\d+) moved a row later)?(?:, )?(?:(\d+) dropped)?", err)
    told = (int(told.group(1) or 0), int(told.group(2) or 0)) if told else (0, 0)
    if told != (moved, dropped):
        problems.append(f"summary tells {told} repeats moved and dropped, expected {(moved, dropped)}")
    if got != expected:
        differing = sorted(set(got) ^ set(expected) | {r for r in got if got[r] != expected.get(r)})
        problems.append(f"{len(got)} rows with notes, expected {len(expected)}; rows "
                        f"{differing[:8]} differ: {[(got.get(r), expected.get(r)) for r in differing[:3]]}")
    # What the summary says, measured here from mido's times (a tempo change
    # between an onset and its row may move one note across 30 ms).
    mine = measured(info, rows_per_beat, phase, shift)
    if abs(mine[0] - within) > max(1, count // 200) or mine[2] != merged or \
            abs(mine[1] - furthest) > 0.1 + furthest / 100:
        problems.append(f"the summary says {within} within 30 ms, {furthest} ms, {merged} merged; "
                        f"measured {mine}")
    warned = b"warning: no grid keeps the music" in err or \
        b"warning: the grid asked for does not keep the music" in err
    if warned == keeps(mine[0], mine[2], count):
        problems.append(f"keeps the music: measured {mine} of {count}, warned {warned}")
    if not options and keeps(mine[0], mine[2], count):
        # No coarser grid keeps the music from tick 0 or the first onset.
        first = min(n[0] for n in info["notes"] if n[2] != 10)
        for coarser in (r for r in CANDIDATES if r < rows_per_beat):
            for start in (0, first):
                other = measured(info, coarser, start, shift)
                if keeps(other[0], other[2], count):
                    problems.append(f"{coarser} rows per beat from tick {start} keeps it too: {other}")
    _, err, status, _, back = runner.run(compiler, {"song.txt": score}, ["song.txt"])
    if status != 0:
        problems.append(f"vok_compiler refuses the score: {err!r:.200}")
    problems += timed_round_trip(vok, info, score, rows_per_beat, phase, report)
    return problems


def timed_round_trip(vok, info, score, rows_per_beat, phase, report):
    """vok midi of the score: each row with notes sounds within a millisecond
    of its grid's time in the file's tempo map (from the grid's row 0)."""
    _, err, status, _, files = runner.run(vok, {"song.txt": score}, ["midi", "song.txt", "-o", "back.mid"])
    if status != 0:
        return [f"vok midi exits {status}: {err!r:.200}"]
    folder = tempfile.mkdtemp(prefix="vok_midi_back_")
    try:
        with open(os.path.join(folder, "back.mid"), "wb") as f:
            f.write(files["back.mid"])
        back = json.loads(subprocess.run([DEBIAN_PYTHON, os.path.join(HERE, "midi_onsets.py"),
                                          os.path.join(folder, "back.mid")],
                                         capture_output=True, check=True).stdout)[0]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    division = info["division"]
    lead = grid_lead(division, rows_per_beat, phase)
    zero = seconds_at(info, (division - lead) / (2 * rows_per_beat))
    ticks_per_row = back["division"] // rows_per_beat
    worst = 0.0
    for tick, _, _, seconds in back["times"]:
        row = tick // ticks_per_row
        grid = seconds_at(info, (2 * row * division + division - lead) / (2 * rows_per_beat)) - zero
        worst = max(worst, abs(seconds - grid) * 1000)
    # The original onsets against the exported times of their rows.
    _, _, _, holes = quantised(info, rows_per_beat, phase)
    row_seconds = {tick // ticks_per_row: s for tick, _, _, s in back["times"]}
    played = sorted(n[3] for n in info["times"] if n[2] != 10)
    # A row whose only note the comb's limit moved or dropped is not exported:
    # such notes are the comb's, not the grid's, and are not counted.
    kept = [(h, t) for h, t in zip(holes, played) if h and h[0] in row_seconds]
    near = sum(abs(row_seconds[h[0]] + zero - t) * 1000 <= 30 + 1e-6 for h, t in kept)
    if report is not None:
        report.append((rows_per_beat, phase, near, len(kept)))
    if worst > 1:
        return [f"after vok midi a row sounds {worst:.3f} ms from its grid's time"]
    return []


def round_trip(vok, compiler, header, rows, held, rows_per_beat=4):
    roll = vok_properties.roll_bytes(compiler, header.encode("utf-8").decode("latin-1"), rows)
    grid = ["--rows-per-beat", str(rows_per_beat)]
    midi_args = ["midi", "r.vok", "-o", "song.mid"] + (["--held"] if held else []) + grid
    _, err, status, _, files = runner.run(vok, {"r.vok": roll}, midi_args)
    if status != 0:
        return [f"vok midi exits {status}: {err!r:.200}"]
    # The comb's limit off: the roll comes back as it was, repeats and all.
    import_args = ["import", "song.mid", "-o", "back.txt", "--shift", "0", "--repeat", "0"] + grid
    _, err, status, _, files = runner.run(vok, {"song.mid": files["song.mid"]},
                                          import_args + (["--held"] if held else []))
    if status != 0:
        return [f"vok import exits {status}: {err!r:.200}"]
    rows_word = b"row" if rows_per_beat == 1 else b"rows"
    fit = re.search(rb"vok: song.mid: %d %s per beat from tick 0: (\d+) of \1 notes? \(100.0%%\) "
                    rb"within 30 ms of (?:its|their) row, the furthest 0.0 ms off; 0 merged" %
                    (rows_per_beat, rows_word),
                    err)
    if any(r != "@@@@@" for r in rows) and not fit or b"put on its row" in err or b"warning" in err:
        return [f"the import says {err!r:.400}, not {fit!r} alone"]
    _, err, status, _, converted = runner.run(compiler, {"back.txt": files["back.txt"]},
                                              ["back.txt"])
    while rows and rows[-1] == "@@@@@":
        rows = rows[:-1]
    expected = vok_properties.roll_bytes(
        compiler, (header or "song").encode("utf-8").decode("latin-1"), rows)
    if converted.get("back.vok") != expected:
        return [f"the roll comes back as {converted.get('back.vok')!r:.300}"]
    return []


def midi_file(tracks_bytes, division=96, format_=0):
    head = b"MThd" + (6).to_bytes(4, "big") + format_.to_bytes(2, "big") + \
        len(tracks_bytes).to_bytes(2, "big") + division.to_bytes(2, "big")
    return head + b"".join(b"MTrk" + len(t).to_bytes(4, "big") + t for t in tracks_bytes)


DAMAGED = [
    ("an empty file", b"", "damaged at byte 0: no MThd header: not a MIDI file"),
    ("format 2", midi_file([b"\x00\xff\x2f\x00"], format_=2),
     "format 2 (independent sequences) is not supported: save it as format 0 or 1"),
    ("SMPTE time", midi_file([b"\x00\xff\x2f\x00"], division=0xE728),
     "its time is in SMPTE frames, which is not supported: save it with ticks per quarter"),
    ("a data byte with no running status", midi_file([b"\x00\x3c\x40\x00\xff\x2f\x00"]),
     "damaged at byte 23: a data byte where an event must start"),
    ("a delta time of five bytes", midi_file([b"\xff\xff\xff\xff\x7f\x90\x3c\x40"]),
     "damaged at byte 22: a number longer than four bytes in a delta time"),
    ("a track that runs past the end of the file",
     midi_file([b"\x00\x90\x3c\x40\x60\x80\x3c\x40\x00\xff\x2f\x00"])[:-5],
     "damaged at byte 29: the file ends inside an event"),
    ("a status byte inside an event", midi_file([b"\x00\x90\x3c\x90\x00\xff\x2f\x00"]),
     "damaged at byte 25: a status byte inside an event"),
]


# Scores whose rows only the conversion's reading of lines tells: a line
# past 998 characters is two lines and so two rows, and "END" ends the score
# whatever its remark. (the case, the score, its notes as [tick, key] and
# its tempos as [tick, microseconds a quarter] as mido reads vok midi's file)
LONG_LINE_TEMPOS = [
    ("a tempo after a line of 1001 characters",
     "Long\ttempo 120 bpm\nC-2\t" + "x" * 994 + "C-2\nE-2\ttempo 60 bpm\nEND\n",
     [[0, 36], [96, 36], [192, 40]], [[0, 500000], [192, 1000000]]),
    ("a tempo after a line of 997 characters",
     "Long\ttempo 120 bpm\nC-2\t" + "x" * 993 + "\nE-2\ttempo 60 bpm\nEND\n",
     [[0, 36], [96, 40]], [[0, 500000], [96, 1000000]]),
    ("a tempo after END and its remark",
     "Ends\ttempo 120 bpm\nC-2\nD-2\nEND\tthe end\nE-2\ttempo 30 bpm\n",
     [[0, 36], [96, 38]], [[0, 500000]]),
]


def tempo_rows(vok, score, notes, tempos):
    """vok midi of |score| as mido reads it: its notes and tempo changes."""
    _, err, status, _, files = runner.run(vok, {"long.txt": score}, ["midi", "long.txt", "-o", "long.mid"])
    if status != 0:
        return [f"vok midi exits {status}: {err!r:.200}"]
    folder = tempfile.mkdtemp(prefix="vok_midi_long_")
    try:
        with open(os.path.join(folder, "long.mid"), "wb") as f:
            f.write(files["long.mid"])
        read = json.loads(subprocess.run([DEBIAN_PYTHON, os.path.join(HERE, "midi_onsets.py"),
                                          os.path.join(folder, "long.mid")],
                                         capture_output=True, check=True).stdout)[0]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    problems = []
    if [[tick, key] for tick, key, _, _ in read["notes"]] != notes:
        problems.append(f"notes {read['notes']}, expected {notes}")
    if read["tempos"] != tempos:
        problems.append(f"tempos {read['tempos']}, expected {tempos}")
    return problems


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    compiler = runner.Program(options.program, options.wine)
    vok = runner.Program(options.vok, options.wine)
    tally = runner.Tally("midi_import" + ("_windows" if options.wine else ""), options.verbose)

    for name, data, message in DAMAGED:
        out, err, status, _, files = runner.run(vok, {"bad.mid": data}, ["import", "bad.mid"])
        expected = vok.console(f"vok: bad.mid: {message}\n")
        tally.record(f"damaged: {name}",
                     [] if status == 1 and err == expected and "bad.txt" not in files
                     else [f"exit {status}, {err!r}, expected {expected!r}"])

    rng = random.Random(12)
    for header, rows in vok_properties.generated_rolls(rng, 30):
        for held in (False, True):
            tally.record(f"round trip{' --held' if held else ''}: {header!r}, {len(rows)} rows",
                         round_trip(vok, compiler, header, rows, held))

    # At every grid both take, rows a row apart stay apart: single notes, a
    # note repeated on each row, chords, a chord repeated, empty rows.
    rows = [vok_properties.row_of(notes) for notes in
            ([0], [1], [1], [1], [2], [5, 9, 14], [5, 9, 14], [6, 10, 15], [], [29], [0, 29],
             [28], [], [], list(range(30)), [3], [4], [3], [4])]
    for rows_per_beat in range(1, 65):
        for held in (False, True):
            tally.record(f"round trip at {rows_per_beat} rows per beat{' --held' if held else ''}",
                         round_trip(vok, compiler, "Grid", rows, held, rows_per_beat))

    have_mido = os.path.exists(DEBIAN_PYTHON) and \
        subprocess.run([DEBIAN_PYTHON, "-c", "import mido"], capture_output=True).returncode == 0
    if runner.require(tally, "vok midi's tempo changes on the rows of long lines", have_mido,
                      "mido for /usr/bin/python3 (Debian: python3-mido)"):
        for name, score, notes, tempos in LONG_LINE_TEMPOS:
            tally.record(f"vok midi: {name}", tempo_rows(vok, score, notes, tempos))

    have_tools = os.path.exists(DEBIAN_PYTHON) and shutil.which("abc2midi") and \
        subprocess.run([DEBIAN_PYTHON, "-c", "import mido"], capture_output=True).returncode == 0
    if not runner.require(tally, "the files of other programs", have_tools,
                          "mido for /usr/bin/python3 or abc2midi (Debian: python3-mido, abcmidi)"):
        tally.finish()
    folder = tempfile.mkdtemp(prefix="vok_midi_")
    try:
        songs = []
        for name, text in TUNES.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
            target = os.path.join(folder, name.replace(".abc", ".mid"))
            subprocess.run(["abc2midi", os.path.join(folder, name), "-o", target],
                           capture_output=True, check=True)
            songs.append(target)
        subprocess.run([DEBIAN_PYTHON, "-c", MIDO_SONGS, folder], check=True)
        songs += [os.path.join(folder, name)
                  for name in ("mido_tracks.mid", "mido_format0.mid", "mido_ties.mid")]
        real = sorted(glob.glob("/usr/share/games/openttd/baseset/openmsx/*.mid"))
        songs += real
        infos = json.loads(subprocess.run([DEBIAN_PYTHON, os.path.join(HERE, "midi_onsets.py")] + songs,
                                          capture_output=True, check=True).stdout)
        report = []
        for path, info in zip(songs, infos):
            for choice in ((), ("--rows-per-beat", "4")):
                figures = report if path in real and not choice else None
                tally.record(f"{os.path.basename(path)} {' '.join(choice)}".strip(),
                             check_song(vok, compiler, path, info, list(choice), figures))
        # The real songs after the round trip: each onset against the time
        # vok midi gives its row.
        kept = sum(near >= 0.9 * count for _, _, near, count in report)
        if options.verbose or not real:
            print(f"real songs: {kept} of {len(report)} with 90% of their onsets within 30 ms after "
                  "the round trip")
        tally.record("the real songs keep their onsets after the round trip",
                     [] if kept == len(report) else
                     [f"{len(report) - kept} of {len(report)} songs lose more than 10% of their onsets"])
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    tally.finish()


if __name__ == "__main__":
    main()
