"""vok print, held against independent readers: qpdf checks the file,
poppler's pdfinfo gives its pages and their size, pdftotext its words, and
pdftoppm renders it, in which every hole (a connected black disc inside a
piece's black cut outline) is found and measured in millimetres: its centre
against the lane pitch, the row length and the strip's width, its width
against the hole's, and the holes of all pages, read back into rows by the
pieces' order, against the roll's own rows.
"""

import os
import re
import resource
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

NOTES = [letter + octave for octave in "1234" for letter in
         ("C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-")]
NOTES = NOTES[NOTES.index("G-1"):NOTES.index("C-4") + 1]
assert len(NOTES) == 30
POINTS = 72 / 25.4


class Folder(runner.Scratch):
    def __init__(self, vok):
        super().__init__("vok_print_")
        self.vok = vok

    def vok_run(self, args, stdin=b""):
        return self.run([self.vok] + args, stdin=stdin)


def expect(problems, what, got, wanted):
    if got != wanted and isinstance(got, dict) and isinstance(wanted, dict):
        wrong = sorted(k for k in set(got) | set(wanted) if got.get(k) != wanted.get(k))
        problems.append(f"{what}: {len(wrong)} differ, the first " +
                        ", ".join(f"{k}: {got.get(k)} not {wanted.get(k)}" for k in wrong[:5]))
    elif got != wanted:
        problems.append(f"{what}: {got!r}, expected {wanted!r}")


def score_of(rows, header="Tune", remark="\ttempo 100 bpm, 4 rows per beat", bars=None):
    """A score of |rows| (lists of note indices), with "bar N" remarks on the
    rows |bars| gives (row -> bar)."""
    lines = [header + remark]
    for i, row in enumerate(rows):
        line = "".join(NOTES[k] for k in row)
        if bars and i in bars:
            line += f"\tbar {bars[i]}"
        lines.append(line)
    return ("\n".join(lines + ["END"]) + "\n").encode()


def tune(count):
    """|count| rows: a walk up and down the lanes, some rows empty, some chords."""
    rows = []
    for i in range(count):
        if i % 7 == 3:
            rows.append([])
        elif i % 11 == 5:
            rows.append(sorted({i % 30, (i * 7) % 30, (i * 13 + 4) % 30}))
        else:
            rows.append([(i * 5) % 30])
    return rows


# Reading the rendering.

def render(path, dpi, page):
    """(width, height, bytes) of page |page| in grey, without anti-aliasing."""
    out = subprocess.run(["pdftoppm", "-gray", "-r", str(dpi), "-aa", "no", "-aaVector", "no",
                          "-f", str(page), "-l", str(page), "-singlefile", path],
                         capture_output=True, check=True).stdout
    match = re.match(rb"P5\s+(\d+)\s+(\d+)\s+255\s", out)
    width, height = int(match.group(1)), int(match.group(2))
    return width, height, out[match.end():]


def black_shapes(width, height, pixels, dark=40):
    """The connected black shapes of the picture (4-neighbours), each a dict
    of its bounding box (pixels, right and bottom excluded), pixel count and
    centre."""
    parent = []

    def find(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    runs = []  # (y, x0, x1, label)
    previous = []
    pattern = re.compile(rb"[\x00-" + bytes([dark - 1]) + rb"]+")
    for y in range(height):
        line = pixels[y * width:(y + 1) * width]
        current = []
        j = 0
        for m in pattern.finditer(line):
            x0, x1 = m.start(), m.end()
            label = None
            while j < len(previous) and previous[j][1] <= x0:
                j += 1
            k = j
            while k < len(previous) and previous[k][0] < x1:
                other = find(previous[k][2])
                if label is None:
                    label = other
                elif other != label:
                    parent[other] = label
                k += 1
            if label is None:
                label = len(parent)
                parent.append(label)
            current.append((x0, x1, label))
            runs.append((y, x0, x1, label))
        previous = current
    shapes = {}
    for y, x0, x1, label in runs:
        root = find(label)
        s = shapes.setdefault(root, {"left": x0, "right": x1, "top": y, "bottom": y + 1,
                                     "count": 0, "sx": 0.0, "sy": 0.0})
        s["left"], s["right"] = min(s["left"], x0), max(s["right"], x1)
        s["bottom"] = y + 1
        n = x1 - x0
        s["count"] += n
        s["sx"] += n * (x0 + x1) / 2
        s["sy"] += n * (y + 0.5)
    for s in shapes.values():
        s["x"], s["y"] = s["sx"] / s["count"], s["sy"] / s["count"]
    return list(shapes.values())


def page_picture(path, dpi, page):
    """The pieces (their outlines, left to right) and holes of a page, in mm."""
    width, height, pixels = render(path, dpi, page)
    mm = 25.4 / dpi
    shapes = black_shapes(width, height, pixels)
    # A piece's outline: a tall frame, hollow (few pixels for its box).
    outlines = [s for s in shapes if (s["bottom"] - s["top"]) * mm > 5 and
                (s["right"] - s["left"]) * mm > 15 and
                s["count"] < 0.2 * (s["bottom"] - s["top"]) * (s["right"] - s["left"])]
    outlines.sort(key=lambda s: s["left"])
    pieces = []
    for o in outlines:
        # The thickness of the frame's left side, half way down.
        y = o["top"] + (o["bottom"] - o["top"]) // 2
        line = pixels[y * width + o["left"]:y * width + o["right"]]
        thick = len(line) - len(line.lstrip(bytes(range(40))))
        # The cut is the frame's inner edge; the holes are the shapes within it
        # (one that touches the frame is still found).
        x0, x1, y0, y1 = o["left"] + thick, o["right"] - thick, o["top"] + thick, o["bottom"] - thick
        # A pixel more: the frame's sides may differ by one.
        c0, c1, r0, r1 = x0 + 1, x1 - 1, y0 + 1, y1 - 1
        inside = b"".join(pixels[r * width + c0:r * width + c1] for r in range(r0, r1))
        piece = {"left": x0 * mm, "right": x1 * mm, "top": y0 * mm, "bottom": y1 * mm,
                 "centre": (o["left"] + o["right"]) / 2 * mm, "holes": []}
        for s in black_shapes(c1 - c0, r1 - r0, inside):
            piece["holes"].append({"x": (s["x"] + c0) * mm, "y": (s["y"] + r0) * mm,
                                   "top": (s["top"] + r0) * mm, "bottom": (s["bottom"] + r0) * mm,
                                   "diameter": 2 * (s["count"] / 3.14159265) ** 0.5 * mm})
        pieces.append(piece)
    bars = [s for s in shapes if abs((s["right"] - s["left"]) * mm - 50) < 2 and
            (s["bottom"] - s["top"]) * mm < 2]
    return pieces, [(b["right"] - b["left"]) * mm for b in bars]


def read_holes(pieces, pitch, row, first_row):
    """The rows the holes of |pieces| (in order) stand for: {row: set of
    notes}, rows from |first_row| on; and the rows each piece holds."""
    rows, spans = {}, []
    for p in pieces:
        count = round((p["bottom"] - p["top"]) / row)
        lowest = p["centre"] - 14.5 * pitch
        for h in p["holes"]:
            r = first_row + int((h["y"] - p["top"]) // row)
            rows.setdefault(r, set()).add(round((h["x"] - lowest) / pitch))
        spans.append((first_row, first_row + count - 1))
        first_row += count
    return rows, spans


def pdf_words(path):
    return subprocess.run(["pdftotext", "-raw", path, "-"], capture_output=True,
                          check=True).stdout.decode()


def page_words(path):
    """The words of each page, each (text, left, top, right, bottom) in mm."""
    out = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True,
                         check=True).stdout.decode()
    pages = []
    for page in out.split("<page ")[1:]:
        pages.append([(m[5], float(m[1]) / POINTS, float(m[2]) / POINTS, float(m[3]) / POINTS,
                       float(m[4]) / POINTS) for m in re.finditer(
            r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
            page)])
    return pages


def pdf_info(path):
    out = subprocess.run(["pdfinfo", path], capture_output=True, check=True).stdout.decode()
    return dict(re.findall(r"^([A-Za-z ]+):\s+(.*)$", out, re.M))


def file_problems(path):
    """What qpdf finds, and each cross-reference entry that does not point at
    the start of its object."""
    problems = []
    done = subprocess.run(["qpdf", "--check", path], capture_output=True)
    if done.returncode != 0 or b"No syntax or stream encoding errors" not in done.stdout:
        problems.append(f"qpdf --check: {done.returncode} {done.stdout[-300:]!r} {done.stderr!r}")
    data = runner.read_file(path)
    start = int(data[data.rindex(b"startxref") + 9:].split()[0])
    table = data[start:]
    size = int(re.search(rb"/Size (\d+)", table).group(1))
    entries = re.findall(rb"(\d{10}) (\d{5}) ([nf]) \n", table)
    if len(entries) != size:
        problems.append(f"{len(entries)} cross-reference entries, /Size {size}")
    for number, (offset, _, kind) in enumerate(entries):
        if kind == b"n" and not data[int(offset):].startswith(b"%d 0 obj\n" % number):
            problems.append(f"object {number} not at offset {int(offset)}")
    return problems


# The cases.

def geometry_cases(vok, tally):
    """At 600 dpi, every hole's centre lies where the profile puts it."""
    profiles = [
        ("the usual strip, 4 rows a beat", [], 2.0, 2.0, 70.0, 1.8),
        ("a strip of its own: --width 80 --lane-pitch 2.5 --beat 9 --hole 1.5",
         ["--width", "80", "--lane-pitch", "2.5", "--beat", "9", "--hole", "1.5"], 2.5, 2.25, 80.0, 1.5),
        ("--rows-per-beat 2 over the score's 4", ["--rows-per-beat", "2"], 2.0, 4.0, 70.0, 1.8),
    ]
    rows = tune(130) + [list(range(30))]
    for name, args, pitch, row, strip, hole in profiles:
        problems = []
        with Folder(vok) as f:
            f.put("t.txt", score_of(rows))
            _, err, status = f.vok_run(["print", "t.txt", "-q"] + args)
            expect(problems, "status", (status, err), (0, b""))
            if status == 0:
                pieces, bars = page_picture(os.path.join(f.path, "t.pdf"), 600, 1)
                expect(problems, "one scale bar of 50 mm (within 0.05)",
                       [abs(b - 50) <= 0.05 for b in bars], [True])
                for p in pieces:
                    if abs((p["right"] - p["left"]) - strip) > 0.05:
                        problems.append(f"a piece {p['right'] - p['left']:.3f} mm wide, not {strip}")
                    lowest = p["centre"] - 14.5 * pitch
                    for h in p["holes"]:
                        lane = (h["x"] - lowest) / pitch
                        off_row = (h["y"] - p["top"]) / row - 0.5
                        if abs(lane - round(lane)) * pitch > 0.05 or \
                                abs(off_row - round(off_row)) * row > 0.05:
                            problems.append(f"a hole at {h['x']:.3f}, {h['y']:.3f} mm is off its place")
                        # The renderer blackens each pixel a shape touches: up to
                        # a pixel more across.
                        if abs(h["diameter"] - hole) > 0.05 + 25.4 / 600:
                            problems.append(f"a hole {h['diameter']:.3f} mm across, not {hole}")
                        if h["top"] <= p["top"] or h["bottom"] >= p["bottom"]:
                            problems.append("a hole cut by a piece's end")
                wanted = {r: set(n) for r, n in enumerate(rows, start=1) if n}
                got, _ = read_holes(pieces, pitch, row, 1)
                first_page = {r: n for r, n in wanted.items() if r <= max(got, default=0)}
                expect(problems, "the holes of page 1, as rows", got, first_page)
                expect(problems, "holes on page 1", sum(len(p["holes"]) for p in pieces),
                       sum(len(n) for n in first_page.values()))
                if 131 in got:
                    expect(problems, "the chord of all 30 notes", got[131], set(range(30)))
        tally.record(f"print: holes measured at 600 dpi: {name}", problems)


def pages_cases(vok, tally):
    """Long tunes on as many pages as they need, on A4, Letter and a size in
    mm: the pieces per page, the joins in order, every hole read back."""
    cases = [
        ("A4, 1000 rows", [], 1000, "595.276 x 841.89 pts (A4)"),
        ("Letter, 700 rows", ["--paper", "letter"], 700, "612 x 792 pts (letter)"),
        ("420x297 mm (A3 across), 900 rows", ["--paper", "420x297"], 900, "1190.55 x 841.89 pts (A3)"),
    ]
    for name, args, count, size in cases:
        problems = []
        rows = tune(count)
        bars = {i: i // 16 + 1 for i in range(0, count, 16)}
        with Folder(vok) as f:
            score = score_of(rows, header="Long Tune", bars=bars)
            f.put("long.txt", score)
            _, err, status = f.vok_run(["print", "long.txt"] + args)
            expect(problems, "status and message", (status, err), (0, b"vok: wrote long.pdf\n"))
            path = os.path.join(f.path, "long.pdf")
            if status == 0:
                problems += file_problems(path)
                info = pdf_info(path)
                expect(problems, "page size", info.get("Page size"), size)
                expect(problems, "title", info.get("Title"), "Long Tune")
                got, spans, first, pieces_per_page = {}, [], 1, []
                bar_places = {}
                words = page_words(path)
                for page in range(1, int(info["Pages"]) + 1):
                    pieces, scale = page_picture(path, 400, page)
                    # A bar's number stands left of its piece, its top in the
                    # bar's first row.
                    at = first
                    for p in pieces:
                        for word, left, top, right, _ in words[page - 1]:
                            if word.isdigit() and p["left"] - 7 < right < p["left"] and \
                                    p["top"] <= top < p["bottom"]:
                                bar_places[at + int((top - p["top"]) // 2.0)] = int(word)
                        at += round((p["bottom"] - p["top"]) / 2.0)
                    if len(scale) != 1:
                        problems.append(f"page {page}: {len(scale)} scale bars")
                    pieces_per_page.append(len(pieces))
                    read, page_spans = read_holes(pieces, 2.0, 2.0, first)
                    got.update(read)
                    spans += page_spans
                    first = page_spans[-1][1] + 1 if page_spans else first
                expect(problems, "the holes of every page, as rows", got,
                       {r: set(n) for r, n in enumerate(rows, start=1) if n})
                expect(problems, "the last row", spans[-1][1] if spans else 0, count)
                # Every page but the last full, each with the pieces that fit.
                across = pieces_per_page[0]
                expect(problems, "pieces on every page but the last",
                       pieces_per_page[:-1], [across] * (len(pieces_per_page) - 1))
                per_page = sum(b - a + 1 for a, b in spans[:across])
                expect(problems, "pages", len(pieces_per_page), -(-count // per_page))
                words = pdf_words(path)
                labels = re.findall(r"row (\d+) +(start|end|join \d+)", words)
                wanted = []
                for k, (a, b) in enumerate(spans):
                    wanted.append((str(a), "start" if k == 0 else f"join {k}"))
                    wanted.append((str(b), "end" if k == len(spans) - 1 else f"join {k + 1}"))
                expect(problems, "rows and joins at both ends of each piece, in order",
                       labels, wanted)
                for word in ["Long Tune", "50 mm"] + NOTES:
                    if word not in words:
                        problems.append(f"'{word}' not in the text")
                pages = int(info["Pages"])
                expect(problems, "note names at the start of each piece",
                       words.count("C#2"), len(spans))
                expect(problems, "page numbers", re.findall(r"page (\d+) of (\d+)", words),
                       [(str(i), str(pages)) for i in range(1, pages + 1)])
                expect(problems, "every bar's number beside its first row", bar_places,
                       {row + 1: bar for row, bar in bars.items()})
        tally.record(f"print: pages: {name}", problems)


def output_cases(vok, tally):
    """Output by the house rule, and the same bytes however it is asked for."""
    score = score_of(tune(40), remark="")
    problems = []
    with Folder(vok) as f:
        f.put("s.txt", score)
        _, err, status = f.vok_run(["print", "s.txt"])
        expect(problems, "first run", (status, err), (0, b"vok: wrote s.pdf\n"))
        pdf = f.read("s.pdf") if status == 0 else b""
        expect(problems, "starts as a PDF 1.4 file", pdf[:9], b"%PDF-1.4\n")
        problems += file_problems(os.path.join(f.path, "s.pdf"))
        _, err, status = f.vok_run(["print", "s.txt"])
        expect(problems, "an existing file without --force",
               (status, err), (1, b"vok: s.pdf: it exists already (--force replaces it)\n"))
        expect(problems, "the existing file kept", f.read("s.pdf"), pdf)
        _, err, status = f.vok_run(["print", "s.txt", "--force", "-q"])
        expect(problems, "--force", (status, err, f.read("s.pdf")), (0, b"", pdf))
        out, err, status = f.vok_run(["print", "s.txt", "-o", "-"])
        expect(problems, "-o - : the same bytes on standard output", (status, err, out), (0, b"", pdf))
        out, err, status = f.vok_run(["print", "-", "-o", "-"], stdin=score)
        expect(problems, "a score on standard input", (status, out), (0, pdf))
        f.vok_run(["compile", "s.txt", "-q"])
        out, err, status = f.vok_run(["print", "s.vok", "-o", "-"])
        expect(problems, "the score's roll prints as the score", (status, out), (0, pdf))
        expect(problems, "the files", sorted(os.listdir(f.path)), ["s.pdf", "s.txt", "s.vok"])
    tally.record("print: output files, standard output, the score and its roll", problems)

    # Each failing command writes nothing.
    failures = [
        ("a score with errors", {"bad.txt": b"Tune\nH-2\nEND\n"}, ["bad.txt"], 1,
         b"vok: bad.txt: a score with errors, not printed ('vok check' shows them)\n"),
        ("a damaged roll", {"bad.vok": b"VOK,1.1\nT\n@@@@@\nA@@\nEND\n"}, ["bad.vok"], 1,
         b"bad.vok:4: error: "),
        ("--paper 99.9x297", {"s.txt": score}, ["s.txt", "--paper", "99.9x297"], 2, b"vok: print: --paper"),
        ("--paper 210x2000.5", {"s.txt": score}, ["s.txt", "--paper", "210x2000.5"], 2, b"vok: print: --paper"),
        ("--paper a5", {"s.txt": score}, ["s.txt", "--paper", "a5"], 2, b"vok: print: --paper"),
        ("--rows-per-beat 0", {"s.txt": score}, ["s.txt", "--rows-per-beat", "0"], 2,
         b"vok: print: --rows-per-beat takes a whole number from 1 to 64, not '0'\n"),
        ("--rows-per-beat 65", {"s.txt": score}, ["s.txt", "--rows-per-beat", "65"], 2,
         b"vok: print: --rows-per-beat takes a whole number from 1 to 64, not '65'\n"),
        ("a strip wider than the page holds: 100 mm paper, --width 80.5", {"s.txt": score},
         ["s.txt", "--paper", "100x297", "--width", "80.5"], 2,
         b"vok: print: a page of 100 by 297 mm holds no piece of a strip 80.5 mm wide"),
        ("--beat 0.5", {"s.txt": score}, ["s.txt", "--beat", "0.5"], 2,
         b"vok: print: --beat (the length of one beat) takes millimetres from 1 to 100, not '0.5'\n"),
        ("--lane-pitch 10.01", {"s.txt": score}, ["s.txt", "--lane-pitch", "10.01"], 2,
         b"vok: print: --lane-pitch (the distance between two lanes) takes millimetres from 0.5 to 10, "
         b"not '10.01'\n"),
        ("--hole 1e0", {"s.txt": score}, ["s.txt", "--hole", "1e0"], 2,
         b"vok: print: --hole (a hole's width) takes millimetres from 0.2 to 10, not '1e0'\n"),
        ("30 lanes that do not fit: --width 59", {"s.txt": score}, ["s.txt", "--width", "59"], 2,
         b"vok: print: 30 lanes 2 mm apart"),
        ("a profile file that is not one", {"s.txt": score, "p.json": b"[1]"},
         ["s.txt", "--profile", "p.json"], 1, b"vok: p.json: a profile is one JSON object"),
        ("a profile's name with escape bytes", {"s.txt": score, "p.json": b'{"be\\u001b[2Jat": 8}'},
         ["s.txt", "--profile", "p.json"], 1,
         b"vok: p.json: a profile knows width, lane_pitch, beat, hole, repeat, not 'be\\x1B[2Jat'\n"),
        ("a profile with more after a NUL", {"s.txt": score, "p.json": b'{"beat": 8}\0{"beat": 9}'},
         ["s.txt", "--profile", "p.json"], 1, b"vok: p.json: a profile is one JSON object"),
        ("no such file", {}, ["none.txt"], 1, b"vok: none.txt: cannot be opened"),
    ]
    for name, files, args, wanted_status, message in failures:
        problems = []
        with Folder(vok) as f:
            for n, data in files.items():
                f.put(n, data)
            _, err, status = f.vok_run(["print"] + args)
            expect(problems, "status", status, wanted_status)
            if not err.startswith(message):
                problems.append(f"message {err!r}, expected {message!r}...")
            expect(problems, "the files", sorted(os.listdir(f.path)), sorted(files))
        tally.record(f"print: refused, nothing written: {name}", problems)

    # A profile from a device that never ends is read to its limit, not
    # kept whole: under a bound on the size of the files vok may write.
    problems = []
    with Folder(vok) as f:
        f.put("s.txt", score)

        def bounded():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
        done = subprocess.run([vok, "print", "s.txt", "--profile", "/dev/zero"], cwd=f.path,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120,
                              preexec_fn=bounded)
        expect(problems, "status and message", (done.returncode, done.stderr),
               (1, b"vok: /dev/zero: a profile is a small JSON object, not over 64 KiB\n"))
        expect(problems, "the files", sorted(os.listdir(f.path)), ["s.txt"])
    tally.record("print: refused, nothing written: --profile /dev/zero", problems)

    # The limits that pass, beside those refused above.
    passing = [
        ("--paper 100x297 with --width 80", ["--paper", "100x297", "--width", "80"]),
        ("--paper 100x2000", ["--paper", "100x2000"]),
        ("--paper 2000x100.5", ["--paper", "2000x100.5"]),
        ("--rows-per-beat 1", ["--rows-per-beat", "1"]),
        ("--rows-per-beat 64", ["--rows-per-beat", "64"]),
        ("--lane-pitch 2.3 --hole 0.2 --repeat 0", ["--lane-pitch", "2.3", "--hole", "0.2", "--repeat", "0"]),
        ("--profile with --beat over it", ["--profile", "p.json", "--beat", "4"]),
    ]
    for name, args in passing:
        problems = []
        with Folder(vok) as f:
            f.put("s.txt", score)
            f.put("p.json", b'{"width": 75, "beat": 12}')
            _, err, status = f.vok_run(["print", "s.txt", "-q"] + args)
            expect(problems, "status", (status, err), (0, b""))
            if status == 0:
                problems += file_problems(os.path.join(f.path, "s.pdf"))
        tally.record(f"print: taken: {name}", problems)

    # A profile file's figures, and those given over them, as the picture shows.
    problems = []
    with Folder(vok) as f:
        f.put("s.txt", score_of(tune(40)))
        f.put("p.json", b'{"width": 75, "beat": 12, "lane_pitch": 2.2}')
        _, err, status = f.vok_run(["print", "s.txt", "-q", "--profile", "p.json", "--beat", "10"])
        expect(problems, "status", (status, err), (0, b""))
        if status == 0:
            pieces, _ = page_picture(os.path.join(f.path, "s.pdf"), 300, 1)
            got, _ = read_holes(pieces, 2.2, 2.5, 1)
            expect(problems, "the holes, read at width 75, pitch 2.2, rows 2.5 mm",
                   got, {r: set(n) for r, n in enumerate(tune(40), start=1) if n})
            expect(problems, "the width", [round(p["right"] - p["left"]) for p in pieces], [75])
    tally.record("print: --profile and a figure over it", problems)


def text_cases(vok, tally):
    """The title as written, Latin-1 letters included, and a roll of no rows."""
    problems = []
    with Folder(vok) as f:
        f.put("t.txt", "Für Elise (à la (carte)) \\ 100%\nC-2\nEND\n".encode())
        _, err, status = f.vok_run(["print", "t.txt", "-q"])
        expect(problems, "status", (status, err), (0, b""))
        if status == 0:
            path = os.path.join(f.path, "t.pdf")
            problems += file_problems(path)
            expect(problems, "title", pdf_info(path).get("Title"), "Für Elise (à la (carte)) \\ 100%")
            if "Für Elise (à la (carte)) \\ 100%" not in pdf_words(path):
                problems.append("the title is not on the page")
        # A title wider than the page is cut, with "...", whole letters kept.
        title = "Ü" * 20 + "W" * 80  # 120 bytes: a header holds 127
        f.put("w.txt", (title + "\nC-2\nEND\n").encode())
        _, err, status = f.vok_run(["print", "w.txt", "-q"])
        expect(problems, "a wide title: status", (status, err), (0, b""))
        if status == 0:
            path = os.path.join(f.path, "w.pdf")
            expect(problems, "a wide title, whole in the information", pdf_info(path).get("Title"), title)
            shown = pdf_words(path).split("\n")[0]
            if not (shown.endswith("...") and title.startswith(shown[:-3]) and 40 < len(shown) < 80):
                problems.append(f"the title shown: {shown!r}")
        f.put("e.txt", b"Nothing\nEND\n")
        _, err, status = f.vok_run(["print", "e.txt", "-q"])
        expect(problems, "no rows: status", (status, err), (0, b""))
        if status == 0:
            path = os.path.join(f.path, "e.pdf")
            problems += file_problems(path)
            expect(problems, "no rows: one page", pdf_info(path).get("Pages"), "1")
    tally.record("print: the title's letters, and a roll of no rows", problems)


def memory_case(vok, tally):
    """Pages are written one at a time: a roll fifty times as long takes no
    more memory (the peak of the run, in KiB, less than 2 MiB apart)."""
    problems, peaks = [], []
    # A build with the address sanitizer keeps what is freed for a while
    # unless told not to; other builds pay the variable no heed.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") +
                           ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").lstrip(":")
    with Folder(vok) as f:
        for rows in (4000, 200000):
            body = b"".join(b"@@@@" + bytes([0x40 | (1 << (r % 6))]) + b"\n" for r in range(rows))
            f.put("r.vok", b"VOK,1.1\nLong\n@@@@@\n" + body + b"END\n")
            out, err, status = f.run([sys.executable, "-c",
                                      "import resource, subprocess, sys; "
                                      "s = subprocess.run(sys.argv[1:]).returncode; "
                                      "print(s, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
                                      vok, "print", "r.vok", "-o", "r.pdf", "--force", "-q"],
                                     env=env)
            status, peak = (int(x) for x in out.split())
            expect(problems, f"{rows} rows: status", status, 0)
            peaks.append(peak)
        if peaks[1] - peaks[0] > 2048:
            problems.append(f"{peaks[0]} KiB for 4,000 rows, {peaks[1]} KiB for 200,000")
    tally.record("print: the memory of one page, whatever the roll's length", problems)


def documented_cases(vok, tally):
    """The commands the guide and the manual page show, run as written, in order."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    readme = runner.read_file(os.path.join(top, "docs", "guide.md")).decode()
    section = readme[readme.index("## Strips to print and punch"):]
    block = section[section.index("```sh\n") + 6:section.index("```\n", section.index("```sh\n") + 6)]
    manual = runner.read_file(os.path.join(top, "docs", "vok.1")).decode()
    example = manual[manual.index("Strips to print at 100% and punch:"):]
    example = example[example.index(".nf\n") + 4:example.index(".fi\n")].replace("\\-", "-")
    for where, text in (("docs/guide.md", block), ("vok.1", example)):
        problems = []
        commands = [line.split("#")[0].split() for line in text.splitlines() if line.strip()]
        if len(commands) < 3 or any(c[:2] != ["vok", "print"] for c in commands):
            problems.append(f"the commands shown: {commands}")
        with Folder(vok) as f:
            score = score_of(tune(30), header="Song")
            f.put("song.txt", score)
            f.put("my-strip.json", b'{"width": 72, "lane_pitch": 2.1}\n')
            f.vok_run(["compile", "song.txt", "-q"])
            made = {}
            for command in commands:
                _, err, status = f.vok_run(command[1:])
                expect(problems, " ".join(command), status, 0)
                for name in sorted(os.listdir(f.path)):
                    if name.endswith(".pdf"):
                        problems += file_problems(os.path.join(f.path, name))
                        made.setdefault(name, set()).add(f.read(name))
            expect(problems, "the PDF files made", sorted(made), ["song-letter.pdf", "song.pdf"])
            expect(problems, "song.pdf replaced with --force by another strip",
                   len(made.get("song.pdf", ())), 2)
        tally.record(f"print: the commands {where} shows", problems)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("strip_print", options.verbose)
    vok = os.path.abspath(options.vok)
    if not all(shutil.which(tool) for tool in ("qpdf", "pdftoppm", "pdftotext", "pdfinfo")):
        print("strip_print: qpdf and poppler-utils are needed (Debian: qpdf poppler-utils)")
        sys.exit(77)
    for case in (output_cases, text_cases, documented_cases, memory_case, geometry_cases,
                 pages_cases):
        case(vok, tally)
    tally.finish()


if __name__ == "__main__":
    main()
