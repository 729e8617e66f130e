"""The comb's limit in vok check: a note that sounds again closer along the
strip than the tooth allows is a warning at the second note, at distances on
either side of the limit (exactly at it is allowed), in rows of the score's
rows a beat and with the profile options; its fix where moving the note a
row later keeps the tune, which --fix makes; and the same in JSON."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402


def score(header, lines):
    return (header + "\n" + "\n".join(lines) + "\nEND\n").encode()


def warning(line, column, apart, needs="4"):
    return f"s.txt:{line}:{column}: warning: C-3 sounds again {apart} mm after the last one; " \
           f"the comb needs {needs} mm\n"


class Folder(runner.Scratch):
    def __init__(self, vok):
        super().__init__("vok_repeats_")
        self.vok = vok

    def run(self, args):
        return super().run([self.vok] + args, stdin=b"")


def distance_cases(vok, tally):
    # The usual strip: a beat of 8 mm, a tooth sounds again 4 mm after its
    # last note at the soonest.
    two = "S\ttempo 100 bpm, 2 rows per beat"    # rows of 4 mm
    three = "S\ttempo 100 bpm, 3 rows per beat"  # rows of 2.67 mm
    four = "S\ttempo 100 bpm, 4 rows per beat"   # rows of 2 mm
    cases = [
        ("a score that says nothing: a row is a beat, 8 mm", "S", ["C-3", "C-3"], [], ""),
        ("4 mm: exactly the limit, allowed", two, ["C-3", "C-3"], [], ""),
        ("2.67 mm: too close", three, ["C-3", "C-3"], [], warning(3, 1, "2.67")),
        ("5.33 mm: far enough", three, ["C-3", "", "C-3"], [], ""),
        ("2 mm, the second note in a chord", four, ["C-3", "E-3C-3"], [], warning(3, 4, "2")),
        ("4 mm at 4 rows a beat: allowed", four, ["C-3", "", "C-3"], [], ""),
        ("other notes do not count", four, ["C-3", "D-3", "E-3C-2"], [], ""),
        ("the note as it sounds, after TRANSPOSE", four, ["C-3", "TRANSPOSE,2", "A#2"], [],
         warning(4, 1, "2")),
        ("a flat is the sharp below", four, ["C#3", "Db3"], [],
         "s.txt:3:1: warning: C#3 sounds again 2 mm after the last one; the comb needs 4 mm\n"),
        ("xxx clears a note before it", four, ["C-3", "C-3xxx"], [], ""),
        ("--repeat 4.01: 4 mm is too close", two, ["C-3", "C-3"], ["--repeat", "4.01"],
         warning(3, 1, "4", "4.01")),
        ("--repeat 3.99: 4 mm is allowed", two, ["C-3", "C-3"], ["--repeat", "3.99"], ""),
        ("--beat 7.98: rows of 3.99 mm", two, ["C-3", "C-3"], ["--beat", "7.98"], warning(3, 1, "3.99")),
        ("--repeat 0: no limit", four, ["C-3", "C-3"], ["--repeat", "0"], ""),
        ("a score with errors has no roll, and no such warning", four, ["C-3", "C-3", "H-2"], [],
         "s.txt:4:1: error: 'H-2' is not a note: the pitch letters run from A to G\n"),
    ]
    for what, header, lines, options, wanted in cases:
        f = Folder(vok)
        f.put("s.txt", score(header, lines))
        out, err, status = f.run(["check", "s.txt"] + options)
        problems = []
        if (out, err, status) != (b"", wanted.encode(), 1 if "error:" in wanted else 0):
            problems.append(f"stdout {out!r}, stderr {err!r}, status {status}; expected {wanted!r}")
        tally.record(f"check: {what}", problems)

    # A warning is a warning: --werror counts it; the profile comes from a file too.
    f = Folder(vok)
    f.put("s.txt", score("S", ["C-3", "C-3"]))
    f.put("box.json", b'{"repeat": 9}\n')
    _, err, status = f.run(["check", "s.txt", "--profile", "box.json", "--werror"])
    tally.record("check --profile with a repeat of 9 mm, --werror: 8 mm is too close",
                 [] if (err, status) == (warning(3, 1, "8", "9").encode(), 1) else [f"{err!r} {status}"])
    _, err, status = f.run(["check", "s.txt", "--repeat", "100.5"])
    tally.record("check --repeat beyond its limits is refused",
                 [] if status == 2 and b"--repeat" in err else [f"{err!r} {status}"])


def fix_cases(vok, tally):
    four = "S\ttempo 100 bpm, 4 rows per beat"
    cases = [
        # what, lines, the fixed lines (None: no fix offered)
        ("moved a row later, into an empty row", ["C-3", "C-3", "", "", "C-3"],
         ["C-3", "", "C-3", "", "C-3"]),
        ("moved to the end of the next row's notes, before its remark", ["C-3", "E-3C-3", "G-3\tbar 2"],
         ["C-3", "E-3", "G-3C-3\tbar 2"]),
        ("not where the next row has the note", ["C-3", "C-3", "C-3"], None),
        ("not where it would come too close to the next", ["C-3", "C-3", "", "C-3"], None),
        ("not onto a TRANSPOSE line's other side", ["C-3", "C-3", "TRANSPOSE,2", "D-2"], None),
        ("not past the last row", ["C-3", "C-3"], None),
    ]
    for what, lines, fixed in cases:
        f = Folder(vok)
        f.put("s.txt", score(four, lines))
        out, _, _ = f.run(["check", "s.txt", "--format", "json"])
        records = [json.loads(line) for line in out.decode().splitlines()]
        problems = []
        repeats = [r for r in records if "sounds again" in r["message"]]
        if not repeats:
            problems.append(f"no warning: {records}")
        elif bool(repeats[0]["fixes"]) != (fixed is not None):
            problems.append(f"fixes {repeats[0]['fixes']}")
        _, err, status = f.run(["check", "--fix", "s.txt"])
        after = f.read("s.txt")
        wanted = score(four, fixed if fixed is not None else lines)
        if after != wanted:
            problems.append(f"--fix leaves {after!r}, expected {wanted!r}")
        said = b"vok: s.txt: 1 fix made\n" if fixed is not None else b""
        if not err.startswith(said) or (fixed is not None and b"sounds again" in err):
            problems.append(f"--fix says {err!r}")
        tally.record(f"fix: {what}", problems)

    # A note named twice on its line: the comb's fix is not offered for it;
    # --fix takes the second name away (a fix of its own), and then moves the
    # note a row later.
    f = Folder(vok)
    f.put("s.txt", score(four, ["C-3", "C-3C-3", ""]))
    out, _, _ = f.run(["check", "s.txt", "--format", "json"])
    records = [json.loads(line) for line in out.decode().splitlines()]
    problems = []
    repeats = [r for r in records if "sounds again" in r["message"]]
    if len(repeats) != 1 or repeats[0]["fixes"]:
        problems.append(f"the comb's warnings {repeats}")
    _, err, status = f.run(["check", "--fix", "s.txt"])
    if f.read("s.txt") != score(four, ["C-3", "", "C-3"]) or status != 0:
        problems.append(f"--fix leaves {f.read('s.txt')!r}, status {status}")
    if not err.startswith(b"vok: s.txt: 2 fixes made\n"):
        problems.append(f"--fix says {err!r}")
    tally.record("fix: not when the note is named twice on its line, until it is named once",
                 problems)

    # Three strikes in a row: the second cannot move (the third is on the
    # next row), the third can; then the second would come too close to the
    # third where it went, and stays, with its warning.
    f = Folder(vok)
    f.put("s.txt", score(four, ["C-3", "C-3", "C-3", "", ""]))
    _, err, status = f.run(["check", "--fix", "s.txt"])
    expected = score(four, ["C-3", "C-3", "", "C-3", ""])
    tally.record("fix: three strikes in a row, the last moved, the second left with its warning",
                 [] if f.read("s.txt") == expected and status == 0 and
                 err == b"vok: s.txt: 1 fix made\n" + warning(3, 1, "2").encode()
                 else [f"{f.read('s.txt')!r}, {err!r}"])

    f = Folder(vok)
    f.put("s.txt", score(four, ["C-3", "C-3", "", "", "C-3"]))
    out, _, _ = f.run(["check", "s.txt", "--format", "json"])
    records = [json.loads(line) for line in out.decode().splitlines()]
    tally.record("json: the warning with its place, and the fix as two edits",
                 [] if records == [{
                     "file": "s.txt", "line": 3, "column": 1, "end_column": 4, "severity": "warning",
                     "code": "repeat-too-soon",
                     "message": "C-3 sounds again 2 mm after the last one; the comb needs 4 mm",
                     "hint": None, "fixes": [
                         {"line": 3, "column": 1, "end_column": 4, "replacement": ""},
                         {"line": 4, "column": 1, "end_column": 1, "replacement": "C-3"}]}]
                 else [repr(records)])


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("vok_repeats", options.verbose)
    vok = os.path.abspath(options.vok)
    distance_cases(vok, tally)
    fix_cases(vok, tally)
    tally.finish()


if __name__ == "__main__":
    main()
