"""vok check as a beginner meets it: the words for each usual mistake, the
fixes it offers and makes (`--fix`), the JSON it writes for editors and CI,
and the source line with a caret on a terminal (tmux, where installed).

Each fix is held against what the user meant: the mended score must be the
score written right, byte for byte, and vok_compiler must turn both into the
same roll.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402


def score(*lines):
    return ("\n".join(lines) + "\n").encode()


MESSAGES = [
    ("a natural without its '-'", score("T", "C2E2", "END"),
     "s.txt:2:1: error: 'C2E' is not a note: a natural is written with '-', as in 'C-2'\n"),
    ("a blank at the end of a line", score("T", "C-3 ", "END"),
     "s.txt:2:4: error: a blank at the end of the line: a note line holds only notes, without "
     "blanks; remove it (a remark starts with a tab)\n"),
    ("transpose in small letters", score("T", "transpose,5", "C-2", "END"),
     "s.txt:2:1: error: 'transpose,5' is read as notes: TRANSPOSE is written in capitals, as in "
     "'TRANSPOSE,5'\n"),
    ("a flat with no octave, no TRANSPOSE named", score("T", "Bb-", "END"),
     "s.txt:2:1: error: 'Bb-' is not a note: the third character is the octave, a digit from 1 "
     "to 4, as in 'Bb2'\n"),
    ("a bare TRANSPOSE", score("T", "TRANSPOSE", "C-2", "END"),
     "s.txt:2:1: error: TRANSPOSE without a number keeps the amount, but none is set yet: write "
     "the comma and the amount, as in 'TRANSPOSE,5'\n"),
    ("a line of 150 characters", score("T", "C-2" * 50, "END"),
     "s.txt:2:128: warning: the text goes on past character 127, and the rest is not read\n"
     "s.txt:2:4: warning: 'C-2' is written 42 times on the line, but a line is one beat and "
     "sounds each note once: keep one, or give each a line of its own\n"
     "s.txt:2:127: error: 'C' is cut short by the end of the line: a line holds 127 characters "
     "(42 notes), and the rest is not read; put the rest on a line of its own\n"),
    ("notes out of range both ways", score("T", "C-1", "C-5", "END"),
     "s.txt:2:1: error: 'C-1' is below G-1, the lowest note; the notes run from G-1 to C-4\n"
     "s.txt:3:1: error: 'C-5' is above C-4, the highest note; the notes run from G-1 to C-4\n"
     "s.txt:2: note: the notes run from C-1 to C-5, more than the 30 notes from G-1 to C-4: "
     "no single TRANSPOSE brings them all in\n"),
    ("notes twice on a line, xxx between, and under TRANSPOSE",
     score("T", "G-3G-3", "C-2E-2C-2C-2", "Ab2G#2", "F#3xxxF#3", "G-3xxxG-3", "TRANSPOSE,12",
           "C-1C-1", "END"),
     "s.txt:2:4: warning: 'G-3' is written twice on the line, but a line is one beat and sounds "
     "each note once: remove the second, or give it a line of its own\n"
     "s.txt:3:7: warning: 'C-2' is written 3 times on the line, but a line is one beat and sounds "
     "each note once: keep one, or give each a line of its own\n"
     "s.txt:4:4: warning: 'G#2' is the note of 'Ab2' before it on the line, but a line is one "
     "beat and sounds each note once: remove the second, or give it a line of its own\n"
     "s.txt:6:7: warning: 'G-3' is written twice on the line, but a line is one beat and sounds "
     "each note once: remove the second, or give it a line of its own\n"
     "s.txt:8:4: warning: 'C-1' is written twice on the line, but a line is one beat and sounds "
     "each note once: remove the second, or give it a line of its own\n"),
    *[(f"{written} for {meant}", score("T", written, "END"),
       f"s.txt:2:1: error: '{written}' is {meant}: the note names have no E#, B#, Fb or Cb; "
       f"write '{meant}'\n")
      for written, meant in [("E#2", "F-2"), ("B#2", "C-3"), ("Fb2", "E-2"), ("Cb3", "B-2"),
                             ("B#1", "C-2"), ("Cb2", "B-1"), ("E#1", "F-1"), ("Fb4", "E-4"),
                             ("B#8", "C-9"), ("Cb1", "B-0")]],
    ("B# of the last octave digit, and Cb of the first", score("T", "B#9", "Cb0", "END"),
     "s.txt:2:1: error: 'B#9' is not a note\ns.txt:3:1: error: 'Cb0' is not a note\n"),
    *[(f"{written!r}, meant as END", score("T", "C-2", written),
       f"s.txt:3:1: error: '{written}' is read as notes: only END alone in capitals ends the "
       f"score; write 'END'\n"
       "s.txt:3: error: no END line: the score must end with a line that reads END\n")
      for written in ["end", "End", "END.", " END", "END ", "  end.", "e n d", "END.."]],
    ("ENDE and END, are not END", score("T", "ENDE", "END,", "END"),
     "s.txt:2:1: error: 'END' is not a note\ns.txt:3:1: error: 'END' is not a note\n"),
    ("the shipped example", open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                              "examples", "ode_to_joy.txt"), "rb").read(), ""),
]

def lone_cr_with_remarks():
    """A score saved with lone CR line ends, whose remarks hold blanks and
    small letters where the 998-character pieces of the one long line that
    vok_compiler reads begin, and one note line with a mistake: what was
    written, and what was meant (its lines with LF, only the mistake
    mended)."""
    for pad in range(40):  # the header's length puts a blank where the second piece starts
        lines = [b"Long tune" + b"!" * pad]
        for bar in range(1, 61):
            lines.append(b"C-2E-2\tbar %d:  c-2 e-2  then  g-2" % bar)
        lines[30] = b"c-2E-2\tthe one mistake"
        lines.append(b"END")
        written = b"\r".join(lines) + b"\r"
        if written[998:999] == b" ":
            break
    meant = b"\n".join(lines).replace(b"c-2E-2\tthe", b"C-2E-2\tthe") + b"\n"
    return written, meant


# What a beginner wrote, and what was meant.
FIXES = [
    ("a lower-case note", score("T", "c-2E-2", "END"), score("T", "C-2E-2", "END")),
    ("naturals without '-'", score("T", "C2E2G2", "END"), score("T", "C-2E-2G-2", "END")),
    ("blanks between and after tokens", score("T", "C-2 E-2  G-2 ", "END"),
     score("T", "C-2E-2G-2", "END")),
    ("transpose in small letters", score("T", "transpose,5", "C-2", "END"),
     score("T", "TRANSPOSE,5", "C-2", "END")),
    ("TRANSPOSE without its comma", score("T", "TRANSPOSE 5", "C-2", "END"),
     score("T", "TRANSPOSE,5", "C-2", "END")),
    ("a remark without its tab", score("T", "C-2melody", "END"), score("T", "C-2\tmelody", "END")),
    ("no END line", score("T", "C-2"), score("T", "C-2", "END")),
    ("no END line, nor a last line end", b"T\nC-2", score("T", "C-2", "END")),
    ("a byte order mark", b"\xef\xbb\xbfT\nC-2\nEND\n", score("T", "C-2", "END")),
    ("lone CR line ends", b"T\rC-2\rEND\r", score("T", "C-2", "END")),
    ("lone CR line ends after a header with a remark", b"T\tby me\rc-2\rEND\r",
     score("T\tby me", "C-2", "END")),
    ("lone CR line ends: only the line with a mistake changes",) + lone_cr_with_remarks(),
    ("CR LF kept, END added", b"T\r\nc-2\r\n", b"T\r\nC-2\r\nEND\r\n"),
    ("a note twice on a line", score("T", "G-3G-3", "END"), score("T", "G-3", "END")),
    ("a note three times, and a sharp after its flat",
     score("T", "C-2E-2C-2C-2", "Ab2G#2G#2", "END"), score("T", "C-2E-2", "Ab2", "END")),
    ("E#, B#, Fb and Cb", score("T", "E#2B#2", "Fb2", "Cb3", "END"),
     score("T", "F-2C-3", "E-2", "B-2", "END")),
    *[(f"{written!r} for END, and no second END", score("T", "C-2", written),
       score("T", "C-2", "END")) for written in ["end", "End", "END.", " END", "END ", "e n d"]],
    ("'end' before the line end of CR LF", b"T\r\nC-2\r\nend\r\n", b"T\r\nC-2\r\nEND\r\n"),
    ("several on one score, other lines untouched",
     score("My tune", "C-2\tby me", "c-2 e-2", "G-2", "END"),
     score("My tune", "C-2\tby me", "C-2E-2", "G-2", "END")),
]


def Folder():
    return runner.Scratch("vok_check_")


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: {got!r:.600}\n    expected {wanted!r:.600}")


def message_cases(vok, tally):
    for what, data, wanted in MESSAGES:
        with Folder() as f:
            f.put("s.txt", data)
            _, err, status = f.run([vok, "check", "s.txt"])
            problems = []
            expect(problems, "stderr", err.decode(), wanted)
            expect(problems, "status", status, 1 if "error" in wanted else 0)
            tally.record(f"words: {what}", problems)


def fix_cases(vok, compiler, tally):
    for what, wrong, meant in FIXES:
        with Folder() as f:
            f.put("s.txt", wrong)
            f.put("meant.txt", meant)
            _, err, status = f.run([vok, "check", "--fix", "s.txt"])
            problems = []
            expect(problems, "status", status, 0)
            expect(problems, "the mended score", f.read("s.txt"), meant)
            if not re.match(rb"vok: s\.txt: \d+ fix(es)? made\n", err):
                problems.append(f"stderr {err!r}")
            f.run([compiler, "s.txt"])
            f.run([compiler, "meant.txt"])
            if os.path.exists(os.path.join(f.path, "s.vok")):
                expect(problems, "the roll", f.read("s.vok"), f.read("meant.vok"))
            else:
                problems.append("vok_compiler does not convert the mended score")
            expect(problems, "files", sorted(os.listdir(f.path)),
                   ["meant.txt", "meant.vok", "s.txt", "s.vok"])
            tally.record(f"fix: {what}", problems)
    with Folder() as f:
        clean = score("T", "C-2", "END")
        f.put("s.txt", clean)
        os.chmod(os.path.join(f.path, "s.txt"), 0o600)
        before = os.stat(os.path.join(f.path, "s.txt"))
        _, err, status = f.run([vok, "check", "--fix", "s.txt"])
        after = os.stat(os.path.join(f.path, "s.txt"))
        problems = []
        expect(problems, "status", status, 0)
        expect(problems, "stderr", err, b"")
        expect(problems, "the same file, untouched", (after.st_ino, after.st_mtime_ns),
               (before.st_ino, before.st_mtime_ns))
        tally.record("fix: a clean score is left as it is", problems)
    with Folder() as f:
        f.put("s.txt", score("T", "c-2", "H-2", "END"))
        _, err, status = f.run([vok, "check", "--fix", "s.txt"])
        problems = []
        expect(problems, "status", status, 1)
        expect(problems, "stderr", err,
               b"vok: s.txt: 1 fix made\n"
               b"s.txt:3:1: error: 'H-2' is not a note: the pitch letters run from A to G\n")
        expect(problems, "the score", f.read("s.txt"), score("T", "C-2", "H-2", "END"))
        tally.record("fix: what no fix mends is reported after the fixes", problems)


def long_line_cases(vok, tally):
    """The part of a line past its first 998 characters is read as a line of
    its own, which the writer did not write: the check offers no fix for it,
    and --fix leaves it as it is."""
    head = b"C-2\t" + b"x" * 994  # 998 characters: the next piece starts at column 999
    for what, rest in [("blanks", b"  y z"), ("a small letter", b"c-2 and more"),
                       ("naturals without '-'", b"C2E2")]:
        data = b"T\n" + head + rest + b"\nEND\n"
        with Folder() as f:
            f.put("s.txt", data)
            out, _, _ = f.run([vok, "check", "--format", "json", "s.txt"])
            _, err, status = f.run([vok, "check", "--fix", "s.txt"])
            problems = []
            records = [json.loads(line) for line in out.decode().splitlines()]
            expect(problems, "the places", [(r["line"], r["column"], r["severity"])
                                            for r in records],
                   [(2, 999, "warning"), (2, 999, "error")])
            expect(problems, "the fixes", [r["fixes"] for r in records], [[], []])
            expect(problems, "status", status, 1)
            if b"fix" in err.split(b"\n")[0]:
                problems.append(f"stderr {err!r}")
            expect(problems, "the score", f.read("s.txt"), data)
            tally.record(f"fix: none past character 998 of a line, for {what}", problems)
    # A fix as far into its line as a line is read, in a long line, is still made.
    data = b"T\n" + b"xxx" * 41 + b"C2\t" + b"x" * 870 + b"\nEND\n"
    with Folder() as f:
        f.put("s.txt", data)
        _, err, status = f.run([vok, "check", "--fix", "s.txt"])
        problems = []
        expect(problems, "status", status, 0)
        expect(problems, "the score", f.read("s.txt"), data.replace(b"C2\t", b"C-2\t"))
        tally.record("fix: at column 125 of a line of 995 characters", problems)


# Fixes that would put a note twice on a line are not made: what --fix
# leaves, and whether the check then passes.
NEVER_TWICE = [
    ("a blank between a note and itself", score("T", "F-3 F-3", "END"), None, 1),
    ("a natural without '-' before itself", score("T", "C2C-2", "END"), None, 1),
    ("a small letter before the same note", score("T", "c-2C-2", "END"), None, 1),
    ("E# before F", score("T", "E#2F-2", "END"), None, 1),
    ("blanks, the second join would repeat", score("T", "F-3 G-3 F-3", "END"),
     score("T", "F-3G-3 F-3", "END"), 1),
    ("xxx keeps G-3, so joining repeats it", score("T", "G-3xxx G-3", "END"), None, 1),
    ("xxx clears F#3, so joining is a fix", score("T", "F#3xxx F#3", "END"),
     score("T", "F#3xxxF#3", "END"), 0),
]


# A line meant as END is mended only when it is the last: with lines after
# it, making it END would lose them.
END_NOT_LAST = [
    ("'end' before notes and END", score("T", "C-2", "end", "D-2", "END"), None),
    ("'End' before notes, no END", score("T", "C-2", "End", "D-2"),
     score("T", "C-2", "End", "D-2", "END")),
]


def end_not_last_cases(vok, tally):
    for what, wrong, after in END_NOT_LAST:
        with Folder() as f:
            f.put("s.txt", wrong)
            _, err, status = f.run([vok, "check", "--fix", "s.txt"])
            problems = []
            expect(problems, "status", status, 1)
            expect(problems, "the score", f.read("s.txt"), after or wrong)
            if not err.endswith(b"s.txt:3:1: error: '" + wrong.split(b"\n")[2] + b"' is read as "
                                b"notes: only END alone in capitals ends the score; write 'END'\n"):
                problems.append(f"stderr {err!r}")
            tally.record(f"fix: a line meant as END, not the last, is left: {what}", problems)


def never_twice_cases(vok, tally):
    for what, wrong, after, status_after in NEVER_TWICE:
        with Folder() as f:
            f.put("s.txt", wrong)
            _, err, status = f.run([vok, "check", "--fix", "s.txt"])
            problems = []
            expect(problems, "status", status, status_after)
            expect(problems, "the score", f.read("s.txt"), after or wrong)
            _, again, _ = f.run([vok, "check", "s.txt"])
            if re.search(rb"warning: '...' is (written|the note of)", again):
                problems.append(f"a note twice after --fix: {again!r}")
            if after is None and b"mended so, the line would name a note twice" not in err:
                problems.append(f"stderr {err!r}")
            tally.record(f"fix, never a note twice: {what}", problems)


def json_cases(vok, tally):
    data = score("T", "c-2", "C-2 E-2", "TRANSPOSE 5", "C-2melody", "H-2", "\tC-2 rest", "END",
                 "more")
    with Folder() as f:
        f.put("s.txt", data)
        out, err, status = f.run([vok, "check", "--format", "json", "s.txt"])
        _, text, text_status = f.run([vok, "check", "s.txt"])
        problems = []
        expect(problems, "stderr", err, b"")
        expect(problems, "status", status, text_status)
        records = [json.loads(line) for line in out.decode().splitlines()]
        as_text = ""
        for r in records:
            place = r["file"] + (f":{r['line']}" if r["line"] else "") + (
                f":{r['column']}" if r["column"] else "")
            as_text += f"{place}: {r['severity']}: {r['message']}\n"
            if set(r) != {"file", "line", "column", "end_column", "severity", "code", "message",
                          "hint", "fixes"}:
                problems.append(f"fields {sorted(r)}")
        expect(problems, "the JSON read as text", as_text, text.decode())
        expect(problems, "the fixes of the first", records[0]["fixes"],
               [{"line": 2, "column": 1, "end_column": 2, "replacement": "C"}])
        expect(problems, "the end column of a token", records[0]["end_column"], 4)
        expect(problems, "the hints", [r["hint"] for r in records],
               ["pitch letters are capitals, as in 'C-2'",
                "tokens are written one after another, without blanks; a remark starts with a tab",
                "write the comma, as in 'TRANSPOSE,5'", "a remark starts with a tab",
                "the pitch letters run from A to G", None, None])
        expect(problems, "the codes", [r["code"] for r in records],
               ["lower-case-letter", "blank-in-notes", "transpose-unset", "remark-without-tab",
                "bad-letter", "note-in-remark", "text-after-end"])
        tally.record("json: the same problems and order as the text, with places and fixes",
                     problems)


# (a score, the codes of its problems in order): each kind of problem the
# check finds, by the name the guide lists it under.
CODE_CASES = [
    ("T\n" + "C-2" * 43 + "\nEND\n", ["text-past-127", "note-twice", "short-token"]),
    ("T\n" + "D-2" * 340 + "\nEND\n", ["text-past-127", "line-over-998", "note-twice",
                                       "short-token", "not-a-note"]),
    ("T\nC-2\rE-2\nEND\n", ["line-cut"]),
    ("T\n\tC-2\nEND\n", ["note-in-remark"]),
    ("\ufeffT\nEND\n", ["byte-order-mark"]),
    ("T\rC-2\rEND\r", ["lone-cr", "no-end"]),
    ("END\n", ["end-in-header"]),
    ("C-2E-2\nEND\n", ["notes-in-header"]),
    ("T\nTRANSPOSE\nEND\n", ["transpose-unset"]),
    ("T\nTRANSPOSE,2\nTRANSPOSE\nEND\n", ["transpose-kept"]),
    ("T\nTRANSPOSE,30\nEND\n", ["transpose-amount"]),
    ("T\nC-2C-2\nEND\n", ["note-twice"]),
    ("T\ntranspose,3\nEND\n", ["transpose-case"]),
    ("T\nC-2 \nEND\n", ["trailing-blank"]),
    ("T\nC2\nEND\n", ["short-token"]),
    ("T\nC-5\nEND\n", ["out-of-range", "transpose-suggestion"]),
    ("T\nG-1C-5C-6\nEND\n", ["out-of-range", "range-too-wide"]),
    ("T\nTRANSPOSE,20\nC-9\nEND\n", ["no-note-transposed"]),
    ("T\nE#2\nEND\n", ["no-such-name"]),
    ("T\nFb2\nEND\n", ["no-such-name"]),
    ("T\nC-2 E-2\nEND\n", ["blank-in-notes"]),
    ("T\nc-2\nEND\n", ["lower-case-letter"]),
    ("T\nC2E-2\nEND\n", ["missing-dash"]),
    ("T\nC-x\nEND\n", ["no-octave"]),
    ("T\nH-2\nEND\n", ["bad-letter"]),
    ("T\nC-2melody\nEND\n", ["remark-without-tab"]),
    ("T\nQQQ\nEND\n", ["not-a-note"]),
    ("T\nend\n", ["end-spelling", "no-end"]),
    ("T\nEND\nmore\n", ["text-after-end"]),
    ("T\nC-2\n", ["no-end"]),
    ("Fast\ttempo 100 bpm, 4 rows per beat\nC-3\nE-3C-3\n\nEND\n", ["repeat-too-soon"]),
]


def code_cases(vok, tally):
    for text, codes in CODE_CASES:
        out = subprocess.run([vok, "check", "--format", "json", "-"], input=text.encode(),
                             capture_output=True).stdout
        got = [json.loads(line)["code"] for line in out.decode().splitlines()]
        tally.record(f"json: codes {', '.join(codes)}", [] if got == codes else [repr(got)])
    # The guide lists each code these cases give, and those the check gives
    # only of a file it cannot read, and no others.
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "guide.md")
    with open(readme, encoding="utf-8") as f:
        listed = set(re.findall(r"^\| `([a-z0-9-]+)` \|", f.read(), re.M))
    given = {code for _, codes in CODE_CASES for code in codes} | {"unreadable"}
    tally.record("json: the guide lists every code", [] if listed == given else
                 [f"not listed {sorted(given - listed)}, not given {sorted(listed - given)}"])


def terminal_cases(vok, tally):
    data = score("T", "C-2 E-2", "END")
    with Folder() as f:
        f.put("s.txt", data)
        _, err, _ = f.run([vok, "check", "--color=always", "s.txt"])
        problems = []
        expect(problems, "--color=always", err,
               b"\x1b[1ms.txt:2:4:\x1b[0m \x1b[1;31merror:\x1b[0m \x1b[1m' E-' is not a note: "
               b"tokens are written one after another, without blanks (a remark starts with a "
               b"tab)\x1b[0m\nC-2 E-2\n\x1b[1;32m   ^~~\x1b[0m\n")
        _, err, _ = f.run([vok, "check", "--color=never", "s.txt"])
        if b"\x1b" in err or b"^" in err:
            problems.append(f"--color=never: {err!r}")
        tally.record("terminal: the source line, a caret and colour when asked", problems)
    if not shutil.which("tmux"):
        runner.require(tally, "terminal: vok check in tmux", False, "tmux")
        return
    for no_colour, wanted_colour in ((None, True), ("1", False)):
        with Folder() as f:
            f.put("s.txt", data)
            socket = os.path.join(f.path, "tmux.socket")
            env = dict(os.environ)
            env.pop("NO_COLOR", None)
            if no_colour:
                env["NO_COLOR"] = no_colour
            tmux = ["tmux", "-S", socket]
            subprocess.run(tmux + ["new-session", "-d", "-x", "200", "-y", "20",
                                   "-c", f.path, "bash --norc -i"], env=env, check=True)
            command = ("NO_COLOR=1 " if no_colour else "") + f"{vok} check s.txt; echo done-$?"
            subprocess.run(tmux + ["send-keys", command, "Enter"], check=True)
            screen = b""
            for _ in range(100):
                screen = subprocess.run(tmux + ["capture-pane", "-p", "-e"],
                                        capture_output=True).stdout
                if b"done-1" in screen:
                    break
                time.sleep(0.05)
            subprocess.run(tmux + ["kill-server"], capture_output=True)
            problems = []
            text = re.sub(rb"\x1b\[[0-9;]*m", b"", screen)
            if b"s.txt:2:4: error: ' E-' is not a note" not in text:
                problems.append(f"no message on the screen: {screen!r:.500}")
            if b"C-2 E-2\n   ^~~" not in text:
                problems.append(f"no caret under the token: {text!r:.500}")
            if (b"\x1b[" in screen.split(b"check s.txt")[-1]) != wanted_colour:
                problems.append(f"colour {'missing' if wanted_colour else 'despite NO_COLOR'}")
            tally.record(f"terminal: in tmux{' with NO_COLOR' if no_colour else ''}", problems)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("vok_check_fixes", options.verbose)
    vok = os.path.abspath(options.vok)
    compiler = os.path.abspath(options.program)
    message_cases(vok, tally)
    fix_cases(vok, compiler, tally)
    long_line_cases(vok, tally)
    never_twice_cases(vok, tally)
    end_not_last_cases(vok, tally)
    json_cases(vok, tally)
    code_cases(vok, tally)
    terminal_cases(vok, tally)
    tally.finish()


if __name__ == "__main__":
    main()
