"""vok import and vok midi on what makes imported music sound like the music:
the grid (triplets, chords struck a few ticks apart), the key (whole octaves
first), the tempo carried into the score and out again, names as text, the
limit on what a tiny file may ask for, and export at its limits. Small MIDI
files are written here byte by byte; abc2midi and mido (Debian's python3-mido,
under Debian's own Python) are the independent writer and reader where they
are installed.
"""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

DEBIAN_PYTHON = "/usr/bin/python3"


def varlen(n):
    out = [n & 0x7F]
    while n > 0x7F:
        n >>= 7
        out.insert(0, 0x80 | (n & 0x7F))
    return bytes(out)


def track(events):
    """A track chunk of (tick, bytes) events, in time order, ended."""
    data, last = b"", 0
    for tick, event in sorted(events, key=lambda e: e[0]):
        data += varlen(tick - last) + event
        last = tick
    data += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def midi(tracks, division=96, fmt=None):
    fmt = (0 if len(tracks) == 1 else 1) if fmt is None else fmt
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(
        track(t) for t in tracks)


def note(tick, key, length, channel=0):
    return [(tick, bytes([0x90 | channel, key, 90])), (tick + length, bytes([0x80 | channel, key, 0]))]


def name(text, tick=0):
    return [(tick, b"\xff\x03" + varlen(len(text)) + text)]


def tempo(tick, microseconds):
    return [(tick, b"\xff\x51\x03" + struct.pack(">I", microseconds)[1:])]


class Folder(runner.Scratch):
    def __init__(self, vok):
        super().__init__("vok_music_")
        self.vok = vok

    def run(self, args):
        return super().run([self.vok] + args, stdin=b"", timeout=300)


def body(score):
    """The note lines of a score, without their remarks."""
    lines = score.decode("utf-8").split("\n")
    return [line.split("\t")[0] for line in lines[1:lines.index("END")]]


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: {got!r:.500}, expected {wanted!r:.500}")


def imported(vok, data, *options):
    f = Folder(vok)
    f.put("song.mid", data)
    out, err, status = f.run(["import", "song.mid", "-o", "-"] + list(options))
    return out, err, status


def grid_cases(vok, tally):
    # A triplet and a chord struck a few ticks apart, as abc2midi plays them.
    triplet = midi([note(0, 60, 32) + note(32, 62, 32) + note(64, 64, 32) + note(96, 65, 96)])
    out, err, status = imported(vok, triplet, "--shift", "0")
    problems = []
    expect(problems, "status", status, 0)
    expect(problems, "triplet rows", [i for i, line in enumerate(body(out)) if line][:4], [0, 1, 2, 3])
    if b"3 rows per beat from tick 0: 4 of 4 notes (100.0%) within 30 ms of their row, the " \
            b"furthest 0.0 ms off; 0 merged into a hole struck on their row" not in err:
        problems.append(f"summary {err!r}")
    tally.record("grid: a triplet lands on rows 1, 2 and 3 at 3 rows per beat", problems)

    chord = midi([note(1, 48, 470) + note(11, 52, 460) + note(21, 55, 450) +
                  note(121, 60, 100) + note(241, 59, 100) + note(361, 60, 100) +
                  note(481, 50, 470) + note(491, 53, 460) + note(501, 57, 450)], division=480)
    out, err, status = imported(vok, chord, "--shift", "0")
    problems = []
    expect(problems, "rows", body(out), ["C-3E-3G-3", "C-4", "B-3", "C-4", "D-3F-3A-3", "", "", ""])
    if b"4 rows per beat" not in err:
        problems.append(f"summary {err!r}")
    tally.record("grid: a chord struck over 20 ticks is one row, among sixteenths", problems)

    # Notes played by hand, off every grid: the import says so.
    loose = midi([sum((note(t, 48 + i % 12, 20) for i, t in
                       enumerate([0, 37, 71, 140, 203, 251, 330, 377])), [])])
    out, err, status = imported(vok, loose, "--shift", "0")
    problems = []
    expect(problems, "status", status, 0)
    # 10 rows a beat keep them (the furthest 4 ticks off, 20.8 ms at 120 bpm);
    # asked for 2, the grid does not keep the music.
    if b"10 rows per beat from tick 0: 8 of 8 notes (100.0%)" not in err or b"warning" in err:
        problems.append(f"summary {err!r}")
    out, err, status = imported(vok, loose, "--shift", "0", "--rows-per-beat", "2")
    expect(problems, "status at 2 rows", status, 0)
    warning = (b"vok: song.mid: warning: the grid asked for does not keep the music (90% of the "
               b"notes within 30 ms of their row and at most 2% merged); --rows-per-beat and "
               b"--phase set another\n")
    if warning not in err:
        problems.append(f"no warning about the grid: {err!r}")
    # One key struck every 7 ticks at 960 a beat: every grid merges them.
    fast = midi([sum((note(t * 7, 48, 3) for t in range(40)), [])], division=960)
    out, err, status = imported(vok, fast, "--shift", "0")
    if b"warning: no grid keeps the music" not in err:
        problems.append(f"no warning about the merged notes: {err!r}")
    tally.record("grid: onsets that no grid keeps get a warning naming --rows-per-beat", problems)


def late_cases(vok, tally):
    # Sixteenths from tick 20, as a sequencer exports them: 4 rows a beat from
    # tick 20, said in the header and the summary; asked to start at tick 0,
    # every onset is 20 ticks (21 ms) off, and still within 30 ms.
    keys = [48, 50, 52, 53, 55, 57, 59, 60]
    late = midi([sum((note(20 + i * 120, keys[i % 8], 60) for i in range(32)), [])], division=480)
    problems = []
    out, err, status = imported(vok, late, "--shift", "0")
    expect(problems, "status", status, 0)
    expect(problems, "header", out.split(b"\n")[0], b"song\ttempo 120 bpm, 4 rows per beat, from tick 20")
    expect(problems, "rows", body(out)[:9], ["C-3", "D-3", "E-3", "F-3", "G-3", "A-3", "B-3", "C-4", "C-3"])
    if b"4 rows per beat from tick 20: 32 of 32 notes (100.0%) within 30 ms of their row, the " \
            b"furthest 0.0 ms off" not in err:
        problems.append(f"summary {err!r}")
    out, err, status = imported(vok, late, "--shift", "0", "--phase", "0")
    expect(problems, "header from tick 0", out.split(b"\n")[0], b"song\ttempo 120 bpm, 4 rows per beat")
    if b"4 rows per beat from tick 0: 32 of 32 notes (100.0%) within 30 ms of their row, the " \
            b"furthest 20.8 ms off" not in err:
        problems.append(f"summary with --phase 0 {err!r}")
    out, err, status = imported(vok, late, "--phase", "x")
    expect(problems, "--phase x status", status, 2)
    # The guide's example, run as it shows it.
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "guide.md"), "rb") as f:
        readme = f.read()
    shown = readme[readme.index(b"  $ vok import late.mid\n"):]
    shown = [line[2:] for line in shown[:shown.index(b"  ```")].split(b"\n")[1:] if line]
    f = Folder(vok)
    f.put("late.mid", late)
    out, err, status = f.run(["import", "late.mid"])
    expect(problems, "the guide's summary", err.split(b"\n")[:-1], shown)
    expect(problems, "the guide's score", f.read("late.txt").split(b"\n")[0],
           b"late\ttempo 120 bpm, 4 rows per beat, from tick 20")
    tally.record("grid: a song 20 ticks late gets a grid from tick 20", problems)


def running_status_cases(vok, tally):
    # A note-on under running status right after a meta event (a text event)
    # and after a sysex: read with the running status, as mido reads it, and
    # counted in a warning.
    events = (b"\x00\x90\x30\x40" + b"\x60\xff\x01\x01x" + b"\x00\x32\x40" + b"\x60\xf0\x01\xf7" +
              b"\x00\x34\x40" + b"\x60\x30\x00\x00\x32\x00\x00\x34\x00\x00\xff\x2f\x00")
    data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events
    problems = []
    out, err, status = imported(vok, data, "--shift", "0", "--rows-per-beat", "1")
    expect(problems, "status", status, 0)
    expect(problems, "rows", body(out), ["C-3", "D-3", "E-3"])
    warning = (b"vok: song.mid: warning: 2 events without a status byte right after a meta or "
               b"system exclusive event, the first at byte 32, are read with the running status "
               b"before it, as players do\n")
    if warning not in err:
        problems.append(f"no warning {err!r}")
    # mido keeps the running status over a meta event (not over a sysex): on
    # the file with the meta event alone, it reads the notes vok reads.
    events = b"\x00\x90\x30\x40" + b"\x60\xff\x01\x01x" + b"\x00\x32\x40" + \
        b"\x60\x30\x00\x00\x32\x00\x00\xff\x2f\x00"
    meta = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + events
    out, err, status = imported(vok, meta, "--shift", "0", "--rows-per-beat", "1")
    expect(problems, "rows after a meta event", body(out), ["C-3", "D-3"])
    if os.path.exists(DEBIAN_PYTHON):
        f = Folder(vok)
        path = f.put("song.mid", meta)
        read = subprocess.run(
            [DEBIAN_PYTHON, "-c", "import mido, sys\nnow, notes = 0, []\n"
             "for m in mido.MidiFile(sys.argv[1]):\n"
             "    now += m.time\n"
             "    if m.type == 'note_on' and m.velocity: notes.append((m.note, now))\n"
             "print(notes)", path], capture_output=True, text=True)
        if read.returncode == 0 or b"No module named" not in read.stderr.encode():
            expect(problems, "mido's notes", read.stdout, "[(48, 0), (50, 0.5)]\n")
    tally.record("running status: a data byte after a meta event is read as players read it",
                 problems)


def key_cases(vok, tally):
    # A jig in D from A4 to B5 (keys 69 to 83): -24 keeps every note, and so would -23.
    jig = midi([sum((note(i * 48, k, 48) for i, k in enumerate([69, 71, 74, 76, 78, 81, 83])), [])])
    out, err, status = imported(vok, jig)
    problems = []
    expect(problems, "first row", body(out)[0], "A-2")
    if b"shift -24: whole octaves, so the key is kept" not in err:
        problems.append(f"summary {err!r}")
    tally.record("key: whole octaves win among shifts that keep as many notes", problems)


def tempo_cases(vok, tally):
    song = midi([name(b"Tempo song") + tempo(0, 300000) + tempo(384, 600000) +
                 sum((note(i * 96, 48 + i, 96) for i in range(8)), [])])
    f = Folder(vok)
    f.put("song.mid", song)
    f.run(["import", "song.mid"])
    score = f.read("song.txt")
    problems = []
    lines = score.decode().split("\n")
    expect(problems, "header", lines[0], "Tempo song\ttempo 200 bpm, 1 row per beat")
    expect(problems, "row 5", lines[5], "E-3\tbar 2, tempo 100 bpm")
    out, err, status = f.run(["midi", "song.txt", "-o", "back.mid"])
    expect(problems, "midi status", status, 0)
    # 4 beats at 200 bpm and 4 at 100: 1.2 s + 2.4 s.
    if os.path.exists(DEBIAN_PYTHON):
        length = subprocess.run(
            [DEBIAN_PYTHON, "-c", "import mido, sys; print(round(mido.MidiFile(sys.argv[1]).length, 3))",
             os.path.join(f.path, "back.mid")], capture_output=True, text=True).stdout.strip()
        original = subprocess.run(
            [DEBIAN_PYTHON, "-c", "import mido, sys; print(round(mido.MidiFile(sys.argv[1]).length, 3))",
             os.path.join(f.path, "song.mid")], capture_output=True, text=True).stdout.strip()
        if length and original:
            expect(problems, "length of what vok midi wrote", length, original)
            expect(problems, "the original's length", original, "3.6")
    # A roll has no remarks: the stated defaults, or the options.
    f.run(["compile", "song.txt"])
    f.run(["midi", "song.vok", "-o", "roll.mid", "--bpm", "60", "--rows-per-beat", "2"])
    data = f.read("roll.mid")
    expect(problems, "division at 2 rows per beat", struct.unpack(">H", data[12:14])[0], 192)
    if b"\xff\x51\x03" + struct.pack(">I", 1000000)[1:] not in data:
        problems.append("the tempo of --bpm 60 is not in the file")
    tally.record("tempo: carried into the score's remarks and played by vok midi", problems)

    f = Folder(vok)
    f.put("r.vok", b"VOK,1.1\nT\n@@@@@\nA@@@@\nEND\n")
    for bpm, status_wanted, microseconds in [("3", 2, None), ("4", 0, 15000000), ("1000", 0, 60000)]:
        _, err, status = f.run(["midi", "r.vok", "-o", "-", "--bpm", bpm, "-q"])
        problems = []
        expect(problems, "status", status, status_wanted)
        if microseconds is not None:
            out = subprocess.run([vok, "midi", "r.vok", "-o", "-", "--bpm", bpm], cwd=f.path,
                                 capture_output=True).stdout
            if b"\xff\x51\x03" + struct.pack(">I", microseconds)[1:] not in out:
                problems.append(f"no tempo of {microseconds} microseconds")
        tally.record(f"export: --bpm {bpm}", problems)


def name_cases(vok, tally):
    problems = []
    out, err, status = imported(vok, midi([name(b"Sp\xe5r 1") + note(0, 48, 96)]))
    expect(problems, "a Latin-1 name", out.split(b"\t")[0], "Spår 1".encode())
    out, err, status = imported(vok, midi([name(b"The Title"), name(b"Track 1") + note(0, 48, 96)]))
    expect(problems, "the conductor track's name", out.split(b"\t")[0], b"The Title")
    out, err, status = imported(vok, midi([name(b"Track 1") + note(0, 48, 96),
                                           name(b"Track 2") + note(0, 52, 96)]))
    expect(problems, "no song name: the file's", out.split(b"\t")[0], b"song")
    tally.record("names: Latin-1 as UTF-8, the song's own name, else the file's", problems)


def size_cases(vok, tally):
    # 37 bytes: one note after a very long rest.
    tiny = midi([[(0x0FFFFFFF, bytes([0x90, 48, 90])), (0x0FFFFFFF + 1, bytes([0x80, 48, 0]))]],
                division=1)
    held = midi([sum((note(0, 31 + k, 10_000_000) for k in range(30)), [])], division=1)
    for what, data, options, most in [
            ("one long delta time", tiny, [], b"1000000 rows"),
            ("30 keys held for ten million beats", held, ["--held"], b"1000000 rows"),
            ("a long rest at --max-rows 1", tiny, ["--max-rows", "1"], b"1 row")]:
        f = Folder(vok)
        f.put("song.mid", data)
        _, err, status = f.run(["import", "song.mid"] + options)
        problems = []
        expect(problems, "status", status, 1)
        expect(problems, "message", err,
               b"vok: song.mid: the score would have more than " + most + b" (--max-rows raises "
               b"the limit)\n")
        expect(problems, "files", sorted(os.listdir(f.path)), ["song.mid"])
        tally.record(f"size: {what} ({len(data)} bytes) is refused before anything is written",
                     problems)


def limit_cases(vok, tally):
    # At --max-rows 100, one beat a tick: a note of 100 beats fits at 1 row a
    # beat, one of 101 does not fit at any grid.
    problems = []
    for length, status_wanted in ((100, 0), (101, 1)):
        out, err, status = imported(vok, midi([note(0, 48, length)], division=1), "--max-rows", "100")
        expect(problems, f"status for {length} beats", status, status_wanted)
        if status == 0:
            expect(problems, "rows", len(body(out)), 100)
        elif b"the score would have more than 100 rows (--max-rows raises the limit)" not in err:
            problems.append(f"message {err!r}")
    tally.record("size: --max-rows on each side of its limit", problems)


def held_order_cases(vok, tally):
    a = name(b"T") + note(0, 48, 192) + note(192, 50, 96)
    b = note(0, 48, 96) + note(96, 48, 96)
    first, _, _ = imported(vok, midi([[], a, b]), "--held")
    second, _, _ = imported(vok, midi([[], b, a]), "--held")
    tally.record("held: the same score whatever the order of the tracks",
                 [] if first == second else [f"{first!r} against {second!r}"])
    # A note struck again as it ends: the row before stays open, so that it is
    # heard twice; a note held over another's onset is heard through it.
    legato = midi([note(0, 48, 192) + note(192, 48, 192) + note(0, 52, 384)])
    out, _, status = imported(vok, legato, "--held", "--shift", "0", "--rows-per-beat", "1")
    problems = []
    expect(problems, "rows", body(out), ["C-3E-3", "E-3", "C-3E-3", "C-3E-3"])
    tally.record("held: the row before a repeated note stays open", problems)


MIDO_MESSAGES = r"""
import mido, sys
m = mido.MidiFile(sys.argv[1])
print(m.type, m.ticks_per_beat, len(m.tracks))
now = 0
for message in m.tracks[0]:
    now += message.time
    if message.type == "track_name":
        print(now, "name", message.name)
    elif message.type == "set_tempo":
        print(now, "tempo", message.tempo)
    elif message.type == "program_change":
        print(now, "program", message.channel, message.program)
    elif message.type in ("note_on", "note_off"):
        print(now, message.type, message.channel, message.note, message.velocity)
    elif message.type == "end_of_track":
        print(now, "end")
"""


def export_messages_case(vok, tally):
    """What mido reads from vok midi: format 0, the header as the track's
    name, the tempo and the instrument asked for, and each hole a note of one
    row on channel 1 at velocity 100, ended before the next strikes."""
    if not runner.require(tally, "export: the messages mido reads", os.path.exists(DEBIAN_PYTHON),
                          "Debian's python3-mido (Debian: python3-mido)"):
        return
    f = Folder(vok)
    # C-2 in rows 1 and 2, C-4 and G-1 together in row 4.
    f.put("r.vok", b"VOK,1.1\nShort tune\n@@@@@\nA@@@@\nA@@@@\n@@@@@\n`@@@A\nEND\n")
    _, err, status = f.run(["midi", "r.vok", "-o", "r.mid", "--bpm", "120", "--rows-per-beat", "2",
                            "--program", "20", "-q"])
    problems = []
    expect(problems, "status", status, 0)
    read = subprocess.run([DEBIAN_PYTHON, "-c", MIDO_MESSAGES, os.path.join(f.path, "r.mid")],
                          capture_output=True, text=True)
    lines = read.stdout.split("\n")
    expect(problems, "mido", read.returncode, 0)
    if read.returncode == 0:
        kind, per_beat, tracks = (int(v) for v in lines[0].split())
        expect(problems, "format and tracks", (kind, tracks), (0, 1))
        row = per_beat // 2
        expected = [
            "0 name Short tune", "0 program 0 19", "0 tempo 500000",
            "0 note_on 0 36 100", f"{row} note_off 0 36 64",
            f"{row} note_on 0 36 100", f"{2 * row} note_off 0 36 64",
            f"{3 * row} note_on 0 31 100", f"{3 * row} note_on 0 60 100",
            f"{4 * row} note_off 0 31 64", f"{4 * row} note_off 0 60 64",
        ]
        got = lines[1:-1]
        expect(problems, "messages", got[:len(expected)], expected)
        expect(problems, "the end", got[len(expected):], [f"{4 * row} end"])
    tally.record("export: the messages mido reads", problems)


def export_cases(vok, tally):
    # A silence longer than a delta time holds (2^28 ticks at 96 a row).
    rows = 2_800_000
    roll = b"VOK,1.1\nLong\n@@@@@\nA@@@@\n" + b"@@@@@\n" * rows + b"A@@@@\nEND\n"
    f = Folder(vok)
    f.put("r.vok", roll)
    _, err, status = f.run(["midi", "r.vok", "-o", "long.mid", "-q"])
    problems = []
    expect(problems, "status", status, 0)
    _, err, status = f.run(["import", "long.mid", "-o", "back.txt", "--shift", "0",
                            "--rows-per-beat", "1", "--max-rows", "3000000", "-q"])
    expect(problems, "import status", status, 0)
    if status == 0:
        lines = body(f.read("back.txt"))
        expect(problems, "the notes' rows", [i for i, line in enumerate(lines) if line],
               [0, rows + 1])
    tally.record("export: a long silence keeps every later note at its place", problems)


def comb_cases(vok, tally):
    # At 4 rows a beat a row is 2 mm, and a tooth needs 4 mm: a note struck
    # again on the next row moves a row later where that row is free, else
    # it is dropped; two rows apart is exactly the limit, and allowed.
    cases = [
        ("moved a row later", [0, 24, 96], [], ["C-3", "", "C-3", "", "C-3"],
         b"1 note struck again too soon: 1 moved a row later (the comb needs 4 mm)\n"),
        ("dropped where the next row has it", [0, 24, 48], [], ["C-3", "", "C-3"],
         b"1 note struck again too soon: 1 dropped (the comb needs 4 mm)\n"),
        ("dropped at the end, and where the next row has it", [0, 24, 48, 72], [], ["C-3", "", "C-3", ""],
         b"2 notes struck again too soon: 2 dropped (the comb needs 4 mm)\n"),
        ("both", [0, 24, 48, 120, 144, 240], [], ["C-3", "", "C-3", "", "", "C-3", "", "C-3", "", "", "C-3"],
         b"2 notes struck again too soon: 1 moved a row later, 1 dropped (the comb needs 4 mm)\n"),
        ("two rows apart: the limit, allowed", [0, 48, 96], [], ["C-3", "", "C-3", "", "C-3"], None),
        ("--held leaves them", [0, 24, 96], ["--held"], ["C-3", "C-3", "", "", "C-3"], None),
    ]
    for what, ticks, options, wanted, told in cases:
        song = midi([sum((note(t, 48, 12) for t in ticks), [])])
        out, err, status = imported(vok, song, "--shift", "0", "--rows-per-beat", "4", *options)
        problems = []
        expect(problems, "status", status, 0)
        expect(problems, "rows", body(out)[:len(wanted)], wanted)
        expect(problems, "the rows after", [line for line in body(out)[len(wanted):] if line], [])
        said = [line + b"\n" for line in err.split(b"\n") if b"too soon" in line]
        expect(problems, "summary", said, [b"vok: song.mid: " + told] if told else [])
        tally.record(f"comb: a note struck again too soon is {what}", problems)


MIDO_ONSETS = """import mido, sys
t, out = 0.0, []
for m in mido.MidiFile(sys.argv[1]):
    t += m.time
    if m.type == "note_on" and m.velocity > 0:
        out.append(round(t, 4))
print(out)
"""


def row_rule_cases(vok, tally):
    # A row is a beat divided by the rows a beat the score's header remark
    # gives; a score that gives none, and a roll, have one row a beat.
    has_mido = os.path.exists(DEBIAN_PYTHON) and subprocess.run(
        [DEBIAN_PYTHON, "-c", "import mido"], capture_output=True).returncode == 0
    if not runner.require(tally, "the row rule read with mido", has_mido, "mido"):
        return
    notes = "C-2\nC-2\n\nE-2\nEND\n"
    cases = [
        ("a score that says nothing: 100 bpm, one row a beat", "Plain\n" + notes, [], [0.0, 0.6, 1.8]),
        ("tempo 120 bpm, 2 rows per beat", "Song\ttempo 120 bpm, 2 rows per beat\n" + notes, [],
         [0.0, 0.25, 0.75]),
        ("tempo 60 bpm, nothing of rows: one a beat", "Song\ttempo 60 bpm\n" + notes, [], [0.0, 1.0, 3.0]),
        ("the options over the remark", "Song\ttempo 120 bpm, 2 rows per beat\n" + notes,
         ["--bpm", "60", "--rows-per-beat", "4"], [0.0, 0.25, 0.75]),
    ]
    for what, score, options, wanted in cases:
        f = Folder(vok)
        f.put("song.txt", score.encode())
        _, err, status = f.run(["midi", "song.txt", "-o", "song.mid", "-q"] + options)
        problems = []
        expect(problems, "status", status, 0)
        f.run(["compile", "song.txt", "-q"])
        _, _, roll_status = f.run(["midi", "song.vok", "-o", "roll.mid", "-q"])
        expect(problems, "roll status", roll_status, 0)
        onsets = subprocess.run([DEBIAN_PYTHON, "-c", MIDO_ONSETS, os.path.join(f.path, "song.mid")],
                                capture_output=True, text=True).stdout.strip()
        expect(problems, "onsets in seconds, as mido reads them", onsets, str(wanted))
        roll = subprocess.run([DEBIAN_PYTHON, "-c", MIDO_ONSETS, os.path.join(f.path, "roll.mid")],
                              capture_output=True, text=True).stdout.strip()
        expect(problems, "the roll's onsets (no remarks: 100 bpm, one row a beat)", roll, str([0.0, 0.6, 1.8]))
        tally.record(f"row rule: {what}", problems)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("midi_music", options.verbose)
    vok = os.path.abspath(options.vok)
    for case in (grid_cases, late_cases, running_status_cases, limit_cases, key_cases, tempo_cases,
                 name_cases, size_cases, held_order_cases,
                 export_messages_case, export_cases, row_rule_cases, comb_cases):
        case(vok, tally)
    tally.finish()


if __name__ == "__main__":
    main()
