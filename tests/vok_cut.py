"""vok cut as a user runs it: the drawing for a laser or vinyl cutter, read
back with an XML parser (every hole's centre and radius against the strip's
geometry in millimetres, the holes against the roll, each piece within the
bed and ending where no hole is touched, the kerf) and rendered with
rsvg-convert and with Chromium, where the holes and the strip are measured in
millimetres on the pixels. Its files follow the house rule: NAME.cut.svg
beside the input, -o, -, --force, and nothing written by a failing run."""

import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402
import svg_picture  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = "{http://www.w3.org/2000/svg}"
NOTES = ["G-1", "G#1", "A-1", "A#1", "B-1", "C-2", "C#2", "D-2", "D#2", "E-2", "F-2", "F#2",
         "G-2", "G#2", "A-2", "A#2", "B-2", "C-3", "C#3", "D-3", "D#3", "E-3", "F-3", "F#3",
         "G-3", "G#3", "A-3", "A#3", "B-3", "C-4"]
# The usual strip, as the tests know it: 70 mm wide, lanes 2 mm apart and
# centred, holes 1.8 mm across, a beat 8 mm long.
USUAL = {"width": 70.0, "lane_pitch": 2.0, "beat": 8.0, "hole": 1.8}


def roll_rows(roll):
    """The notes (0 for G-1) of each row of a roll file, decoded here."""
    lines = roll.decode("latin-1").split("\n")
    rows = []
    for line in lines[3:]:
        if line == "END":
            break
        notes = [k for k in range(30) if (ord(line[k // 6]) - 0x40) & (0x20 >> (k % 6))]
        rows.append(notes)
    return rows


def score(lines, header="Song"):
    return (header + "\n" + "\n".join(lines) + "\nEND\n").encode()


class Folder(runner.Scratch):
    def __init__(self, vok):
        super().__init__("vok_cut_")
        self.vok = vok

    def run(self, args, stdin=b""):
        return super().run([self.vok] + args, stdin=stdin)

    def files(self):
        return sorted(os.listdir(self.path))


def number(text):
    return float(text)


def drawing_problems(svg, rows, profile, rows_per_beat=1, bed=300.0, kerf=0.0):
    """What is wrong with the drawing |svg| of |rows| (lists of notes)."""
    problems = []
    try:
        root = ElementTree.fromstring(svg)
    except ElementTree.ParseError as e:
        return [f"not XML: {e}"]
    width, height = root.get("width"), root.get("height")
    if not (width.endswith("mm") and height.endswith("mm")):
        problems.append(f"width {width} and height {height} are not in mm")
        return problems
    box = [number(v) for v in root.get("viewBox").split()]
    if box != [0, 0, number(width[:-2]), number(height[:-2])]:
        problems.append(f"viewBox {box} is not the size in mm")
    row = profile["beat"] / rows_per_beat
    pieces = root.findall(f"{SVG}g[@class='piece']")
    next_row, holes, last_left = 1, 0, None
    for piece in pieces:
        first, count = int(piece.get("data-first-row")), int(piece.get("data-rows"))
        if first != next_row:
            problems.append(f"piece {piece.get('data-piece')} starts at row {first}, not {next_row}")
        next_row = first + count
        cut = piece.find(f"{SVG}g[@class='cut']")
        if (cut.get("stroke"), cut.get("fill"), cut.get("stroke-width")) != ("#ff0000", "none", "0.1"):
            problems.append(f"the cut is {cut.attrib}")
        engrave = piece.find(f"{SVG}g[@class='engrave']")
        if engrave.get("fill") != "#0000ff" or engrave.get("stroke") != "none":
            problems.append(f"the engraving is {engrave.attrib}")
        d = cut.find(f"{SVG}path").get("d")
        m = re.fullmatch(r"M([\d.]+) ([\d.]+)h([\d.]+)v([\d.]+)h-([\d.]+)z", d)
        if not m:
            problems.append(f"outline {d}")
            continue
        x, y, w, length, back = (number(v) for v in m.groups())
        if abs(w - (profile["width"] + kerf)) > 0.01 or w != back:
            problems.append(f"outline {w} mm wide, for a strip of {profile['width']} and a kerf of {kerf}")
        if abs(length - (count * row + kerf)) > 0.01:
            problems.append(f"outline {length} mm long for {count} rows of {row} mm")
        if length > bed + 1e-9:
            problems.append(f"piece {piece.get('data-piece')} is {length} mm, longer than the bed of {bed}")
        left, top = x + kerf / 2, y + kerf / 2  # the strip itself
        if last_left is not None and left <= last_left + profile["width"]:
            problems.append("pieces overlap")
        last_left = left
        expected = []
        for i in range(count):
            for k in rows[first - 1 + i]:
                expected.append((left + profile["width"] / 2 + (k - 14.5) * profile["lane_pitch"],
                                 top + (i + 0.5) * row))
        circles = cut.findall(f"{SVG}circle")
        holes += len(circles)
        got = [(number(c.get("cx")), number(c.get("cy"))) for c in circles]
        if len(got) != len(expected) or any(abs(a - c) > 0.01 or abs(b - e) > 0.01
                                            for (a, b), (c, e) in zip(got, expected)):
            problems.append(f"piece {piece.get('data-piece')}: holes at {got[:6]}, expected {expected[:6]}")
        for c in circles:
            r = number(c.get("r"))
            if abs(r - (profile["hole"] / 2 - kerf / 2)) > 0.01:
                problems.append(f"a hole's path has radius {r}, for a hole of {profile['hole']} and kerf {kerf}")
                break
        # No hole is cut by a piece's end: each lies whole inside its piece.
        for (cx, cy) in got:
            if cy - profile["hole"] / 2 <= top or cy + profile["hole"] / 2 >= top + count * row:
                problems.append(f"the hole at {cx},{cy} is cut by an end of its piece")
    if next_row != len(rows) + 1:
        problems.append(f"the pieces hold {next_row - 1} rows, the roll {len(rows)}")
    if holes != sum(len(r) for r in rows):
        problems.append(f"{holes} holes, the roll has {sum(len(r) for r in rows)}")
    if root.get("data-pieces") != str(len(pieces)):
        problems.append(f"data-pieces {root.get('data-pieces')} for {len(pieces)} pieces")
    return problems


def geometry_cases(vok, compiler, tally):
    example = runner.read_file(os.path.join(HERE, "..", "examples", "ode_to_joy.txt"))
    example_roll = runner.read_file(os.path.join(HERE, "..", "examples", "ode_to_joy.vok"))
    every = score(["".join(NOTES)] + [NOTES[k] for k in range(30)])
    fast = score(["C-2E-2", "C-2"] * 40, header="Fast\ttempo 100 bpm, 4 rows per beat")
    cases = [
        # what, input name, bytes, options, rows a beat, bed, kerf, pieces
        ("the example score", "ode.txt", example, [], 1, 300, 0, 2),
        ("the example's roll", "ode.vok", example_roll, [], 1, 300, 0, 2),
        ("the guide's command: a bed of 300 mm, a kerf of 0.2 mm", "song.vok", example_roll,
         ["--bed", "300", "--kerf", "0.2"], 1, 300, 0.2, 2),
        ("every note, and each alone", "every.txt", every, [], 1, 300, 0, 1),
        ("a score without rows: a sheet without pieces", "empty.txt", b"Song\nEND\n", [], 1, 300, 0, 0),
        ("a bed that holds 37 rows exactly", "ode.vok", example_roll, ["--bed", "296"], 1, 296, 0, 2),
        ("a bed just short of 37 rows", "ode.vok", example_roll, ["--bed", "295.99"], 1, 295.99, 0, 2),
        ("a kerf of 0.2 takes its room from the bed", "ode.vok", example_roll,
         ["--bed", "296", "--kerf", "0.2"], 1, 296, 0.2, 2),
        ("the score's rows a beat: 80 rows of 2 mm", "fast.txt", fast, [], 4, 300, 0, 1),
        ("--rows-per-beat over the score's: 80 rows of 4 mm", "fast.txt", fast, ["--rows-per-beat", "2"], 2, 300, 0, 2),
        ("a narrower strip from the profile options", "ode.vok", example_roll,
         ["--width", "62", "--lane-pitch", "2", "--hole", "1.5", "--beat", "6"], 1, 300, 0, 1),
    ]
    for what, name, data, options, rows_per_beat, bed, kerf, pieces in cases:
        f = Folder(vok)
        f.put(name, data)
        out, err, status = f.run(["cut", name] + options)
        target = re.sub(r"\.[^.]*$", "", name) + ".cut.svg"
        problems = []
        if status != 0 or err != f"vok: wrote {target}\n".encode():
            problems.append(f"status {status}, {err!r}")
        if f.files() != sorted([name, target]):
            problems.append(f"files {f.files()}")
        if not problems:
            profile = dict(USUAL)
            for key in ("width", "lane-pitch", "hole", "beat"):
                if f"--{key}" in options:
                    profile[key.replace("-", "_")] = float(options[options.index(f"--{key}") + 1])
            if name.endswith(".txt"):
                _, cerr, cstatus = runner.Scratch.run(f, [compiler, name], stdin=b"\n")
                rows = roll_rows(f.read(re.sub(r"\.txt$", ".vok", name)))
            else:
                rows = roll_rows(data)
            svg = f.read(target)
            problems += drawing_problems(svg, rows, profile, rows_per_beat, bed, kerf)
            got = ElementTree.fromstring(svg).get("data-pieces")
            if got != str(pieces):
                problems.append(f"{got} pieces, expected {pieces}")
        tally.record(f"cut: {what}", problems)

    # 37 rows of 8 mm are 296 mm: the bed either side of it.
    for bed, first_piece in (("296", "37"), ("295.99", "36")):
        f = Folder(vok)
        f.put("ode.vok", example_roll)
        out, _, status = f.run(["cut", "ode.vok", "-o", "-", "--bed", bed])
        piece = ElementTree.fromstring(out).find(f"{SVG}g[@class='piece']") if status == 0 else None
        tally.record(f"cut: a bed of {bed} mm takes {first_piece} rows of 8 mm",
                     [] if piece is not None and piece.get("data-rows") == first_piece else
                     [f"status {status}, {piece.attrib if piece is not None else None}"])


def ending_cases(vok, tally):
    # At 8 rows a beat a row is 1 mm and a hole 1.8 mm: a hole in either row
    # beside a cut comes to it, so the piece ends before them.
    header = "Dense\ttempo 100 bpm, 8 rows per beat"
    for note_row, first_piece in ((300, 298), (301, 299), (302, 300), (299, 300)):
        lines = [""] * 400
        lines[note_row - 1] = "C-3"
        f = Folder(vok)
        f.put("d.txt", score(lines, header))
        out, err, status = f.run(["cut", "d.txt", "-o", "-"])
        problems = []
        if status != 0:
            problems.append(f"status {status}, {err!r}")
        else:
            rows = [[] for _ in range(400)]
            rows[note_row - 1] = [17]
            problems += drawing_problems(out, rows, USUAL, 8, 300, 0)
            piece = ElementTree.fromstring(out).find(f"{SVG}g[@class='piece']")
            if piece.get("data-rows") != str(first_piece):
                problems.append(f"the first piece has {piece.get('data-rows')} rows, expected {first_piece}")
        tally.record(f"cut: a hole on row {note_row} ends the first piece after row {first_piece}", problems)


    # At 4 rows of 1.8 mm a beat, a hole beside a cut just touches it: that
    # is a hole cut, too. A bed of 300 mm holds 166 such rows.
    for note_row, first_piece in ((166, 164), (168, 166)):
        lines = [""] * 200
        lines[note_row - 1] = "C-3"
        f = Folder(vok)
        f.put("t.txt", score(lines, "Touch\ttempo 100 bpm, 4 rows per beat"))
        out, err, status = f.run(["cut", "t.txt", "-o", "-", "--beat", "7.2"])
        problems = [] if status == 0 else [f"status {status}, {err!r}"]
        if not problems:
            rows = [[] for _ in range(200)]
            rows[note_row - 1] = [17]
            problems += drawing_problems(out, rows, dict(USUAL, beat=7.2), 4, 300, 0)
            piece = ElementTree.fromstring(out).find(f"{SVG}g[@class='piece']")
            if piece.get("data-rows") != str(first_piece):
                problems.append(f"the first piece has {piece.get('data-rows')} rows, expected {first_piece}")
        tally.record(f"cut: rows of 1.8 mm, a hole on row {note_row}: the first piece ends after row {first_piece}",
                     problems)


def refusal_cases(vok, tally):
    example_roll = runner.read_file(os.path.join(HERE, "..", "examples", "ode_to_joy.vok"))
    crowded = score(["C-3"] * 2500, "Crowded\ttempo 100 bpm, 64 rows per beat")
    cases = [
        ("a damaged roll", "r.vok", b"VOK,1.1\nT\n@@@@@\nA@@\nEND\n", [], 1,
         b"r.vok:4: error: "),
        ("a score with errors", "s.txt", b"S\nH-2\nEND\n", [], 1,
         b"vok: s.txt: a score with errors, not cut ('vok check' shows them)\n"),
        ("a bed too short", "r.vok", example_roll, ["--bed", "9.99"], 2,
         b"vok: cut: --bed takes millimetres from 10 to 2000, not '9.99'\n"),
        ("a bed too long", "r.vok", example_roll, ["--bed", "2000.01"], 2,
         b"vok: cut: --bed takes millimetres from 10 to 2000, not '2000.01'\n"),
        ("a kerf too wide", "r.vok", example_roll, ["--kerf", "1.01"], 2,
         b"vok: cut: --kerf takes millimetres from 0 to 1, not '1.01'\n"),
        ("a kerf as wide as the hole", "r.vok", example_roll, ["--kerf", "1", "--hole", "1"], 2,
         b"vok: cut: --kerf must be less than a hole's width\n"),
        ("a row longer than the bed", "r.vok", example_roll, ["--bed", "10", "--beat", "11"], 2,
         b"vok: cut: a row of 11 mm does not fit on a bed of 10 mm\n"),
        ("a piece with no place to end", "c.txt", crowded, [], 1,
         b"vok: c.txt: the piece from row 1 has no place to end within the bed where the cut "
         b"misses every hole; a longer --bed may have one\n"),
        ("an existing drawing without --force", "r.vok", example_roll, [], 1,
         b"vok: r.cut.svg: "),
    ]
    for what, name, data, options, wanted, message in cases:
        f = Folder(vok)
        f.put(name, data)
        if what.startswith("an existing"):
            f.put("r.cut.svg", b"mine")
        before = {n: f.read(n) for n in f.files()}
        _, err, status = f.run(["cut", name] + options)
        problems = []
        if status != wanted:
            problems.append(f"status {status}, expected {wanted}")
        if not err.startswith(message) or (message.endswith(b"\n") and err != message):
            problems.append(f"stderr {err!r}")
        after = {n: f.read(n) for n in f.files()}
        if after != before:
            problems.append(f"files changed: {sorted(after)}")
        tally.record(f"cut refuses {what}, writing nothing", problems)

    f = Folder(vok)
    f.put("r.vok", example_roll)
    f.put("r.cut.svg", b"mine")
    _, err, status = f.run(["cut", "r.vok", "--force", "-q"])
    _, _, again = f.run(["cut", "r.vok", "-o", "-"])
    out, _, _ = f.run(["cut", "r.vok", "-o", "-"])
    tally.record("cut --force replaces its drawing, -q says nothing, -o - writes to standard output",
                 [] if status == 0 and err == b"" and f.read("r.cut.svg") == out and again == 0
                 and f.files() == ["r.cut.svg", "r.vok"] else [f"status {status}, {err!r}"])
    piped, err, status = f.run(["cut", "-", "-o", "-"], stdin=example_roll)
    tally.record("cut reads a roll from standard input", [] if status == 0 and piped == out else [f"{status}"])


def red_pixels(png):
    width, height, channels, rows = svg_picture.png_pixels(png)
    return width, height, [[(r[x * channels] > 180 and r[x * channels + 1] < 120 and r[x * channels + 2] < 120)
                            for x in range(width)] for r in rows]


def measured(png, per_mm, hole):
    """From the pixels: the strip's width (the outline's outer red columns
    of the first piece) and the diameter of the hole round |hole| (mm)."""
    width, height, red = red_pixels(png)
    y = int(round(hole[1] * per_mm))
    xs = [x for x in range(width) if red[y][x]]
    strip = (xs[0], max(x for x in xs if x < xs[0] + 80 * per_mm)) if xs else (0, 0)
    cx, cy = int(round(hole[0] * per_mm)), int(round(hole[1] * per_mm))
    span = int(2 * per_mm)
    across = [x for x in range(cx - span, cx + span) if red[cy][x]]
    along = [y for y in range(cy - span, cy + span) if red[y][cx]]
    return ((strip[1] - strip[0]) / per_mm,
            (across[-1] - across[0]) / per_mm if across else 0,
            (along[-1] - along[0]) / per_mm if along else 0)


def rendering_cases(vok, tally):
    example_roll = runner.read_file(os.path.join(HERE, "..", "examples", "ode_to_joy.vok"))
    f = Folder(vok)
    f.put("ode.vok", example_roll)
    f.run(["cut", "ode.vok", "-q"])
    root = ElementTree.fromstring(f.read("ode.cut.svg"))
    circle = root.find(f".//{SVG}circle")
    hole = (float(circle.get("cx")), float(circle.get("cy")))
    per_mm = 20  # 508 pixels an inch
    renderers = []
    if runner.require(tally, "the cutter's drawing rendered by rsvg-convert",
                      shutil.which("rsvg-convert"), "rsvg-convert"):
        png = subprocess.run(["rsvg-convert", "-d", str(per_mm * 25.4), "-p", str(per_mm * 25.4),
                              "-b", "white", os.path.join(f.path, "ode.cut.svg")],
                             capture_output=True, check=True).stdout
        renderers.append(("rsvg-convert", png))
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if runner.require(tally, "the cutter's drawing rendered by Chromium", chromium, "chromium"):
        # CSS has 96 pixels an inch; a scale factor brings it to per_mm.
        w, h = (float(root.get(a)[:-2]) for a in ("width", "height"))
        scale = per_mm * 25.4 / 96
        shot = os.path.join(f.path, "shot.png")
        page = os.path.join(f.path, "page.html")
        with open(page, "w") as out:
            out.write(f"<!doctype html><style>body{{margin:0;background:#fff}}img{{display:block}}</style>"
                      f"<img src='ode.cut.svg'>")
        subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                        f"--force-device-scale-factor={scale}",
                        f"--window-size={int(w * 96 / 25.4) + 2},{int(h * 96 / 25.4) + 2}",
                        f"--screenshot={shot}", "file://" + page],
                       capture_output=True, timeout=120)
        if os.path.exists(shot):
            renderers.append(("Chromium", runner.read_file(shot)))
        else:
            tally.record("the cutter's drawing rendered by Chromium", ["no screenshot"])
    for name, png in renderers:
        strip, across, along = measured(png, per_mm, hole)
        problems = []
        # The hairline's middle is the cut: 70 mm between the outline's
        # middles, and a hole of 1.8 mm, each within a pixel or two.
        if abs(strip - 70) > 0.15:
            problems.append(f"the strip measures {strip:.2f} mm across")
        for what, size in (("across", across), ("along", along)):
            if abs(size - 1.8) > 0.15:
                problems.append(f"the hole measures {size:.2f} mm {what}")
        tally.record(f"{name}: the strip measures 70 mm and a hole 1.8 mm", problems)


def memory_case(vok, tally):
    # The drawing is streamed: a roll twenty times as long takes the same
    # memory, as GNU time measures it (a child forked from this script would
    # count the script's own memory). Holding the long roll would take more
    # than its 2.4 MB; the sanitized build's peak moves by up to 1.3 MB from
    # run to run, so the two may be up to 2 MiB apart.
    if not runner.require(tally, "cut: the memory of a long roll", os.path.exists("/usr/bin/time"),
                          "GNU time"):
        return
    # A build with the address sanitizer keeps what is freed for a while
    # unless told not to; other builds pay the variable no heed.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") +
                           ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").lstrip(":")
    f = Folder(vok)
    peaks = []
    for rows in (20_000, 400_000):
        name = f"r{rows}.vok"
        f.put(name, b"VOK,1.1\nLong\n@@@@@\n" + b"A@@@@\n@@A@@\n" * (rows // 2) + b"END\n")
        done = subprocess.run(["/usr/bin/time", "-f", "peak %M", vok, "cut", name, "-o", name + ".svg"],
                              cwd=f.path, capture_output=True, text=True, env=env)
        last = done.stderr.strip().splitlines()[-1] if done.stderr.strip() else ""
        peaks.append(int(last.split()[-1]) if done.returncode == 0 and last.startswith("peak") else 0)
    small, large = peaks
    tally.record(f"cut: a roll twenty times as long in the same memory ({small} and {large} KiB)",
                 [] if small > 0 and large < small + 2048 else ["the memory grows with the roll"])


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("vok_cut", options.verbose)
    vok = os.path.abspath(options.vok)
    compiler = os.path.abspath(options.program)
    geometry_cases(vok, compiler, tally)
    ending_cases(vok, tally)
    refusal_cases(vok, tally)
    rendering_cases(vok, tally)
    memory_case(vok, tally)
    tally.finish()


if __name__ == "__main__":
    main()
