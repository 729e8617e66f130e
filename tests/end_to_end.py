"""End-to-end cases: vok_compiler run on a score in a fresh folder, its
standard output, standard error, exit status and roll file compared byte for
byte with what a user must see.

Each case names the files to lay out, the arguments (default: song.txt), the
standard input (default: one Enter), and what is expected: the exit status,
standard error, standard output (default: the banner, and the completion
message after a success), the roll files by name (a list of lines, or None
for "not created"), and files that must stay exactly as they were. Every other
file in the folder must be left alone, and no other file may appear. A case
marked only="linux" or only="windows" runs on that platform alone.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402
from runner import BANNER, COMPLETE, HIT_CR  # noqa: E402


def score(*lines, newline="\n"):
    return newline.join(lines) + newline


def roll(header, *rows, end=True):
    """The roll file's lines: tag, header, empty row, the rows, END."""
    return ["VOK,1.1", header, "@@@@@", *rows] + (["END"] if end else [])


def case(name, files=None, args=("song.txt",), stdin=b"\n", status=0, stderr="", stdout=None,
         rolls=None, unchanged=(), only=None, stdout_to=None, merged=False):
    if files is None:
        files = {}
    if stdout is None:
        stdout = BANNER + (COMPLETE if status == 0 else "")
    return dict(name=name, files=files, args=list(args), stdin=stdin, status=status,
                stderr=stderr, stdout=stdout, rolls=rolls or {}, unchanged=list(unchanged),
                only=only, stdout_to=stdout_to, merged=merged)


def failed(message):
    return message + HIT_CR


ALL_NOTES = ("G-1G#1A-1A#1B-1C-2C#2D-2D#2E-2F-2F#2G-2G#2A-2A#2B-2C-3"
             "C#3D-3D#3E-3F-3F#3G-3G#3A-3A#3B-3C-4")
LONG_NAME = "/".join(["d" * 200] * 4) + "/" + "s" * 208 + ".txt"  # 1016 characters
assert len(LONG_NAME) == 1016

def failed_utf8(message):
    """A failure whose message names a file in any script: UTF-8 bytes."""
    return (message + HIT_CR).encode("utf-8")


ACCENTS = "Für Elise.txt"
CYRILLIC = "Ода к радости.txt"
CHINESE = "歌.txt"
# 1016 bytes of UTF-8 in 480 characters, past Windows' old 260.
LONG_UTF8 = "/".join(["д" * 100] * 4) + "/" + "歌" * 68 + "abcd.txt"
assert len(LONG_UTF8.encode("utf-8")) == 1016

CASES = [
    # The command line.
    case("no argument", args=[], status=255, stderr=failed("Error: No filename supplied.\n")),
    case("two arguments", files={"a.txt": score("H", "END"), "b.txt": score("H", "END")},
         args=["a.txt", "b.txt"], status=255, stderr=failed("Error: No filename supplied.\n"),
         rolls={"a.vok": None, "b.vok": None}),
    case("name of 1016 characters is accepted", files={LONG_NAME: score("Long", "C-2", "END")},
         args=[LONG_NAME], rolls={LONG_NAME[:-4] + ".vok": roll("Long", "A@@@@")}, only="linux"),
    case("name of 1017 characters is refused", args=["x" + LONG_NAME], status=254,
         stderr=failed("Error: Filename length cannot exceed 1016 characters\n")),
    case("no argument, standard input at its end", args=[], stdin=b"", status=255,
         stderr=failed("Error: No filename supplied.\n")),

    # Names in any script: the same on Linux and on Windows.
    *[case(f"name in {script} is converted", files={name: score("Tune", "C-2", "END")},
           args=[name], rolls={name[:-4] + ".vok": roll("Tune", "A@@@@")})
      for script, name in [("Latin with accents", ACCENTS), ("Cyrillic", CYRILLIC),
                           ("Chinese", CHINESE)]],
    case("name of 1016 bytes in several scripts is accepted",
         files={LONG_UTF8: score("Long", "C-2", "END")}, args=[LONG_UTF8],
         rolls={LONG_UTF8[:-4] + ".vok": roll("Long", "A@@@@")}),
    case("name of 1017 bytes in several scripts is refused", args=["x" + LONG_UTF8],
         status=254, stderr=failed("Error: Filename length cannot exceed 1016 characters\n")),
    case("missing score named in Cyrillic", args=["Нет такого.txt"], status=1,
         stderr=failed_utf8("File Нет такого.txt does not exist\n"),
         rolls={"Нет такого.vok": None}),
    case("score named in Chinese that is its own roll file", files={"歌.vok": score("T", "END")},
         args=["歌.vok"], status=1,
         stderr=failed_utf8("Cannot write to 歌.vok: it is the source file\n"),
         unchanged=["歌.vok"]),
    case("roll file named in Cyrillic is a hard link to the score",
         files={CYRILLIC: score("T", "C-2", "END"), "Ода к радости.vok": ("hardlink", CYRILLIC)},
         args=[CYRILLIC], status=1,
         stderr=failed_utf8("Cannot write to Ода к радости.vok: it is the source file\n"),
         unchanged=[CYRILLIC, "Ода к радости.vok"]),
    case("roll file named in Chinese cannot be created",
         files={CHINESE: score("T", "END"), "歌.vok": ("dir",)}, args=[CHINESE], status=1,
         stderr=failed_utf8("Cannot write to 歌.vok\n")),
    case("score with accents in its name without END", files={ACCENTS: score("T", "C-2")},
         args=[ACCENTS], status=1, stderr=failed_utf8("No END line in Für Elise.txt\n"),
         rolls={"Für Elise.vok": roll("T", "A@@@@", end=False)}),

    # The roll file's name.
    case("extension replaced", files={"song.txt": score("H", "END")}, rolls={"song.vok": roll("H")}),
    case("no extension", files={"song": score("H", "END")}, args=["song"],
         rolls={"song.vok": roll("H")}),
    case("last of several dots", files={"a.b.c": score("H", "END")}, args=["a.b.c"],
         rolls={"a.b.vok": roll("H")}),
    case("name ending in a dot", files={"song.": score("H", "END")}, args=["song."],
         rolls={"song.vok": roll("H")}, only="linux"),
    case("name that is only an extension", files={".txt": score("H", "END")}, args=[".txt"],
         rolls={".vok": roll("H")}),
    case("dot in a folder name", files={"tunes.old/song": score("H", "END")},
         args=["tunes.old/song"], rolls={"tunes.vok": roll("H")}),
    case("an existing roll file is replaced",
         files={"song.txt": score("H", "C-2", "END"), "song.vok": "old roll\n" * 100},
         rolls={"song.vok": roll("H", "A@@@@")}),

    # Files that cannot be used.
    case("source does not exist", args=["nothere.txt"], status=1,
         stderr=failed("File nothere.txt does not exist\n"), rolls={"nothere.vok": None}),
    case("source is a folder", files={"tunes.txt": ("dir",)}, args=["tunes.txt"], status=1,
         stderr=failed("File tunes.txt does not exist\n"), rolls={"tunes.vok": None}),
    case("source is its own roll file", files={"song.vok": score("H", "C-2", "END")},
         args=["song.vok"], status=1,
         stderr=failed("Cannot write to song.vok: it is the source file\n"),
         unchanged=["song.vok"]),
    case("roll file name is a link to the source",
         files={"song.txt": score("H", "C-2", "END"), "song.vok": ("symlink", "song.txt")},
         status=1, stderr=failed("Cannot write to song.vok: it is the source file\n"),
         unchanged=["song.txt", "song.vok"], only="linux"),
    case("roll file name is a hard link to the source",
         files={"song.txt": score("H", "C-2", "END"), "song.vok": ("hardlink", "song.txt")},
         status=1, stderr=failed("Cannot write to song.vok: it is the source file\n"),
         unchanged=["song.txt", "song.vok"]),
    case("roll file cannot be created", files={"song.txt": score("H", "END"), "song.vok": ("dir",)},
         status=1, stderr=failed("Cannot write to song.vok\n")),
    case("roll file cannot be written", files={"song.txt": score("H", "C-2", "END"),
                                               "song.vok": ("symlink", "/dev/full")},
         status=1, stderr=failed("Cannot write to song.vok\n"), only="linux"),

    # The header line and the end of the score.
    case("header line END ends the score at once",
         files={"song.txt": score("END", "H-2", "C-2", "END")}, rolls={"song.vok": roll("END")}),
    case("header line is copied as read",
         files={"song.txt": score("  My Tune, C-2 TRANSPOSE,5\tremark", "END")},
         rolls={"song.vok": roll("  My Tune, C-2 TRANSPOSE,5")}),
    case("header line of 127 characters kept, the rest dropped",
         files={"song.txt": score("h" * 130, "END")}, rolls={"song.vok": roll("h" * 127)}),
    case("first body line END", files={"song.txt": score("Tune", "END")},
         rolls={"song.vok": roll("Tune")}),
    case("nothing after END is read",
         files={"song.txt": score("Tune", "C-2", "END", "H-2", "TRANSPOSE,0")},
         rolls={"song.vok": roll("Tune", "A@@@@")}),
    case("END without a line feed", files={"song.txt": "Tune\nC-2\nEND"},
         rolls={"song.vok": roll("Tune", "A@@@@")}),
    case("END followed by a remark", files={"song.txt": score("Tune", "END\tthat is all")},
         rolls={"song.vok": roll("Tune")}),
    case("no END line", files={"song.txt": score("Tune", "C-2", "E-2")}, status=1,
         stderr=failed("No END line in song.txt\n"),
         rolls={"song.vok": roll("Tune", "A@@@@", "@D@@@", end=False)}),
    case("empty source file", files={"song.txt": ""}, status=1,
         stderr=failed("No END line in song.txt\n"), rolls={"song.vok": roll("", end=False)}),
    case("END followed by a blank is a note line",
         files={"song.txt": score("Tune", "C-2", "END ", "END")}, status=1,
         stderr=failed("END Not known\n"), rolls={"song.vok": roll("Tune", "A@@@@", end=False)}),
    case("end in lower case is a note line", files={"song.txt": score("Tune", "end", "END")},
         status=1, stderr=failed("end Not known\n"), rolls={"song.vok": roll("Tune", end=False)}),

    # Note lines.
    case("chord with a remark", files={"song.txt": score("Tune", "C-2E-2\tC and E", "END")},
         rolls={"song.vok": roll("Tune", "AD@@@")}),
    case("empty line and remark line give empty rows",
         files={"song.txt": score("Tune", "", "\tjust a remark", "C-4", "END")},
         rolls={"song.vok": roll("Tune", "@@@@@", "@@@@@", "@@@@A")}),
    case("rows of the note table",
         files={"song.txt": score("Tune", "G-1", "C-2", "G-1C-4", "C-2E-2G-2", ALL_NOTES, "END")},
         rolls={"song.vok": roll("Tune", "\x60@@@@", "A@@@@", "\x60@@@A", "AD\x60@@",
                                 "\x7f\x7f\x7f\x7f\x7f")}),
    case("repeated note sets its bit once", files={"song.txt": score("T", "D-3D-3D-3", "END")},
         rolls={"song.vok": roll("T", "@@@P@")}),
    case("xxx clears the first four characters",
         files={"song.txt": score("T", "C-2xxx", "G-3xxx", "xxxC-2", "F#3C-4xxxG-2", "END")},
         rolls={"song.vok": roll("T", "@@@@@", "@@@@\x60", "A@@@@", "@@\x60@A")}),
    case("CR LF line ends read like LF",
         files={"song.txt": score("Tune", "C-2E-2\tremark", "G-2", "END", newline="\r\n")},
         rolls={"song.vok": roll("Tune", "AD@@@", "@@\x60@@")}),
    case("NUL byte ends a line", files={"song.txt": b"Tune\nC-2\0H-2\nG-2\nEND\n"},
         rolls={"song.vok": roll("Tune", "A@@@@", "@@\x60@@")}),
    case("unknown note", files={"song.txt": score("Tune", "H-2", "END")}, status=1,
         stderr=failed("H-2 Not known\n"), rolls={"song.vok": roll("Tune", end=False)}),
    case("unknown note on the third note line leaves the first two",
         files={"song.txt": score("Tune", "C-2", "D-2", "E-2G-2c-2", "F-2", "END")}, status=1,
         stderr=failed("c-2 Not known\n"),
         rolls={"song.vok": roll("Tune", "A@@@@", "@P@@@", end=False)}),
    case("notes outside G1 to C4 are not known",
         files={"song.txt": score("Tune", "F#1", "END")}, status=1, stderr=failed("F#1 Not known\n"),
         rolls={"song.vok": roll("Tune", end=False)}),
    case("E# is no note",
         files={"song.txt": score("Tune", "E#2", "END")}, status=1, stderr=failed("E#2 Not known\n"),
         rolls={"song.vok": roll("Tune", end=False)}),
    case("line length not a multiple of three", files={"song.txt": score("Tune", "C-2E-", "END")},
         status=1, stderr=failed("E- Not known\n"), rolls={"song.vok": roll("Tune", end=False)}),
    case("one character left over", files={"song.txt": score("Tune", "C-2E", "END")},
         status=1, stderr=failed("E Not known\n"), rolls={"song.vok": roll("Tune", end=False)}),
    case("line of 127 characters ends in a short token",
         files={"song.txt": score("Tune", "C-2" * 42 + "G-2", "END")}, status=1,
         stderr=failed("G Not known\n"), rolls={"song.vok": roll("Tune", end=False)}),
    case("line of 126 characters is whole",
         files={"song.txt": score("Tune", "C-2" * 41 + "G-2", "END")},
         rolls={"song.vok": roll("Tune", "A@\x60@@")}),
    case("high bytes in an unknown token are shown as they are",
         files={"song.txt": b"Tune\n\xc3\xa9-2\nEND\n"}, status=1,
         stderr=failed("\xc3\xa9- Not known\n"), rolls={"song.vok": roll("Tune", end=False)}),

    # A Ctrl-Z ends a text file on Windows; elsewhere it is a character like any other.
    case("Ctrl-Z is a character", files={"song.txt": score("T", "C-2", "\x1a-2", "END")},
         status=1, stderr=failed("\x1a-2 Not known\n"),
         rolls={"song.vok": roll("T", "A@@@@", end=False)}, only="linux"),
    case("Ctrl-Z ends the file on Windows", files={"song.txt": score("T", "C-2", "\x1a-2", "END")},
         status=1, stderr=failed("No END line in song.txt\n"),
         rolls={"song.vok": roll("T", "A@@@@", end=False)}, only="windows"),

    # Physical lines longer than the reader's 998 characters.
    case("remark spilling past 998 characters is read as a further line",
         files={"song.txt": score("Tune", "C-2\t" + "r" * 994 + "G-2", "END")},
         rolls={"song.vok": roll("Tune", "A@@@@", "@@\x60@@")}),
    case("line of exactly 998 characters is followed by an empty line",
         files={"song.txt": score("Tune", "C-2\t" + "r" * 994, "END")},
         rolls={"song.vok": roll("Tune", "A@@@@", "@@@@@")}),
    case("line of 997 characters is one line",
         files={"song.txt": score("Tune", "C-2\t" + "r" * 993, "END")},
         rolls={"song.vok": roll("Tune", "A@@@@")}),

    case("standard output that cannot be written fails the run, the roll file complete",
         files={"song.txt": score("T", "C-2", "END")}, stdout_to="/dev/full", stdout="", status=1,
         stderr=failed("Cannot write to standard output\n"),
         rolls={"song.vok": roll("T", "A@@@@")}, only="linux"),
    # Reading the process's own memory from its start fails with an I/O error.
    case("score that cannot be read", files={"song.txt": ("symlink", "/proc/self/mem")},
         status=1, stderr=failed("Cannot read song.txt\n"),
         rolls={"song.vok": ["VOK,1.1"]}, unchanged=["song.txt"], only="linux"),

    case("banner comes before the messages when both streams go to one place",
         args=["nothere.txt"], merged=True, status=1,
         stdout=BANNER + failed("File nothere.txt does not exist\n")),

    # Standard input.
    case("standard input already at its end", files={"song.txt": score("T", "C-2", "END")},
         stdin=b"", rolls={"song.vok": roll("T", "A@@@@")}),
    case("only the first line of standard input is read",
         files={"song.txt": score("T", "C-2", "END")}, stdin=b"first\nsecond\n",
         rolls={"song.vok": roll("T", "A@@@@")}),
]

TRANSPOSE_CASES = [
    case("TRANSPOSE,0 is refused", files={"song.txt": score("T", "C-2", "TRANSPOSE,0", "C-2", "END")},
         status=1, stderr=failed("Invalid transpose (0)\n"),
         rolls={"song.vok": roll("T", "A@@@@", end=False)}),
    case("TRANSPOSE,21 is refused", files={"song.txt": score("T", "TRANSPOSE,21", "END")},
         status=1, stderr=failed("Invalid transpose (21)\n"), rolls={"song.vok": roll("T", end=False)}),
    case("TRANSPOSE,-21 is refused", files={"song.txt": score("T", "TRANSPOSE,-21", "END")},
         status=1, stderr=failed("Invalid transpose (-21)\n"),
         rolls={"song.vok": roll("T", end=False)}),
    case("TRANSPOSE,20 and TRANSPOSE,-20 are accepted",
         files={"song.txt": score("T", "TRANSPOSE,20", "G-1", "TRANSPOSE,-20", "C-4", "END")},
         rolls={"song.vok": roll("T", "@@@H@", "@D@@@")}),
    case("TRANSPOSE with no number as the first is refused",
         files={"song.txt": score("T", "TRANSPOSE", "END")}, status=1,
         stderr=failed("Invalid transpose (0)\n"), rolls={"song.vok": roll("T", end=False)}),
    case("TRANSPOSE with no number keeps the amount",
         files={"song.txt": score("T", "TRANSPOSE,5", "C-2", "TRANSPOSE", "C-2", "END")},
         rolls={"song.vok": roll("T", "@B@@@", "@B@@@")}),
    case("successive TRANSPOSE lines replace the amount",
         files={"song.txt": score("T", "TRANSPOSE,2", "TRANSPOSE,3", "C-2", "END")},
         rolls={"song.vok": roll("T", "@H@@@")}),
    case("blank after the comma",
         files={"song.txt": score("T", "TRANSPOSE, 4", "C-2", "END")},
         rolls={"song.vok": roll("T", "@D@@@")}),
    case("no comma keeps the amount",
         files={"song.txt": score("T", "TRANSPOSE,2", "TRANSPOSE 4", "C-2", "END")},
         rolls={"song.vok": roll("T", "@P@@@")}),
    case("no comma as the first is refused",
         files={"song.txt": score("T", "TRANSPOSE 4", "END")}, status=1,
         stderr=failed("Invalid transpose (0)\n"), rolls={"song.vok": roll("T", end=False)}),
    case("text after the number is ignored",
         files={"song.txt": score("T", "TRANSPOSE,-2 semitones down\tremark", "D-2", "END")},
         rolls={"song.vok": roll("T", "A@@@@")}),
    case("amount beyond an int is refused, clamped",
         files={"song.txt": score("T", "TRANSPOSE,99999999999", "END")}, status=1,
         stderr=failed("Invalid transpose (2147483647)\n"), rolls={"song.vok": roll("T", end=False)}),
    case("negative amount beyond an int is refused, clamped",
         files={"song.txt": score("T", "TRANSPOSE,-99999999999", "END")}, status=1,
         stderr=failed("Invalid transpose (-2147483648)\n"),
         rolls={"song.vok": roll("T", end=False)}),
    case("lower-case transpose is a note line",
         files={"song.txt": score("T", "transpose,2", "END")}, status=1,
         stderr=failed("tra Not known\n"), rolls={"song.vok": roll("T", end=False)}),
    case("amount 1 moves B to C of the next octave",
         files={"song.txt": score("T", "TRANSPOSE,1", "B-1", "E-2", "END")},
         rolls={"song.vok": roll("T", "A@@@@", "@B@@@")}),
    case("amount 1 moves C4 out of range",
         files={"song.txt": score("T", "TRANSPOSE,1", "C-2", "G-2C-4", "END")}, status=1,
         stderr=failed("C#4 Not known\n- originally C-4 in source file\n"),
         rolls={"song.vok": roll("T", "@\x60@@@", end=False)}),
    case("amount -1 moves G1 out of range",
         files={"song.txt": score("T", "TRANSPOSE,-1", "G-1", "END")}, status=1,
         stderr=failed("F#1 Not known\n- originally G-1 in source file\n"),
         rolls={"song.vok": roll("T", end=False)}),
    case("an octave either way",
         files={"song.txt": score("T", "TRANSPOSE,12", "C-2", "TRANSPOSE,-12", "C-4", "END")},
         rolls={"song.vok": roll("T", "@@A@@", "@@A@@")}),
    case("flats without transposition",
         files={"song.txt": score("T", "Eb2", "Bb1Ab3", "Gb2Db3", "END")},
         rolls={"song.vok": roll("T", "@H@@@", "D@@@P", "@A@\x60@")}),
    case("Cb is no note", files={"song.txt": score("T", "Eb2Cb2", "END")}, status=1,
         stderr=failed("B#2 Not known\n- originally Cb2 in source file\n"),
         rolls={"song.vok": roll("T", end=False)}),
    case("Fb is no note, transposed or not",
         files={"song.txt": score("T", "TRANSPOSE,3", "Fb2", "END")}, status=1,
         stderr=failed("E#2 Not known\n- originally Fb2 in source file\n"),
         rolls={"song.vok": roll("T", end=False)}),
    case("flats with transposition",
         files={"song.txt": score("T", "TRANSPOSE,-2", "Bb2", "Db2", "END")},
         rolls={"song.vok": roll("T", "@@P@@", "B@@@@")}),
    case("xxx is never transposed",
         files={"song.txt": score("T", "TRANSPOSE,7", "F-3C-2xxxC-2", "END")},
         rolls={"song.vok": roll("T", "@@\x60@A")}),
    case("pitch outside the table stays as written",
         files={"song.txt": score("T", "TRANSPOSE,3", "H-2", "END")}, status=1,
         stderr=failed("H-2 Not known\n"), rolls={"song.vok": roll("T", end=False)}),
    case("short token transposed is not extended",
         files={"song.txt": score("T", "TRANSPOSE,1", "C-2C-", "END")}, status=1,
         stderr=failed("C# Not known\n- originally C- in source file\n"),
         rolls={"song.vok": roll("T", end=False)}),
    case("short flat token",
         files={"song.txt": score("T", "C-2Eb", "END")}, status=1,
         stderr=failed("D# Not known\n- originally Eb in source file\n"),
         rolls={"song.vok": roll("T", end=False)}),
    case("TRANSPOSE line as the header is only a header",
         files={"song.txt": score("TRANSPOSE,0", "C-2", "END")},
         rolls={"song.vok": roll("TRANSPOSE,0", "A@@@@")}),
    case("TRANSPOSE lines leave no row and count from their place",
         files={"song.txt": score("T", "C-2", "TRANSPOSE,4", "C-2", "TRANSPOSE,-4", "E-2", "END")},
         rolls={"song.vok": roll("T", "A@@@@", "@D@@@", "A@@@@")}),
]


def example_cases():
    """Each example score converts to the roll file shipped beside it."""
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    cases = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".txt"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, name[:-4] + ".vok"), "rb") as f:
            lines = f.read().split(b"\n")[:-1]
        cases.append(case("example " + name, files={name: data}, args=[name],
                          rolls={name[:-4] + ".vok": lines}))
    assert cases, "no example scores found"
    return cases


def expected_files(program, c, before):
    after = dict(before)
    for name in c["unchanged"]:
        assert name in before, name
    for name, lines in c["rolls"].items():
        if lines is None:
            after.pop(name, None)
        elif isinstance(before.get(name), tuple) and before[name][0] == "symlink":
            pass  # written through the link
        else:
            after[name] = program.text(lines)
    return after


def check(program, c):
    """Returns a list of differences, empty when the case passes."""
    out, err, status, before, after = runner.run(program, c["files"], c["args"], c["stdin"],
                                                 stdout_to=c["stdout_to"], merged=c["merged"])
    problems = runner.console_problems(program, (out, err, status), c["stdout"], c["stderr"],
                                       c["status"])
    expected = expected_files(program, c, before)
    for name in sorted(set(expected) | set(after)):
        if expected.get(name) != after.get(name):
            problems.append(f"{name}: {after.get(name)!r:.300}, expected {expected.get(name)!r:.300}")
    return problems


# Cases run again with standard input an open pipe: one for success and one
# for each kind of failure, all of which wait for Enter.
WAITING = [
    "chord with a remark",
    "no argument",
    "name of 1017 characters is refused",
    "source does not exist",
    "source is its own roll file",
    "roll file cannot be created",
    "roll file cannot be written",
    "no END line",
    "unknown note on the third note line leaves the first two",
    "amount 1 moves C4 out of range",
    "TRANSPOSE,21 is refused",
    "score that cannot be read",
    "standard output that cannot be written fails the run, the roll file complete",
]


def check_waiting(program, c):
    """The run has printed its last message and its roll file is complete on
    disk, yet it waits; a line feed ends it with its status."""
    problems, out, err, status, waiting = runner.run_waiting(
        program, c["files"], c["args"], c["stdout"], c["stderr"], stdout_to=c["stdout_to"])
    if not c["stdout_to"] and out != program.console(c["stdout"]):
        problems.append(f"stdout {out!r}")
    if err != program.console(c["stderr"]):
        problems.append(f"stderr {err!r}")
    if status != c["status"]:
        problems.append(f"exit status {status}, expected {c['status']}")
    for name, lines in c["rolls"].items():
        expected = None if lines is None else program.text(lines)
        if not isinstance(c["files"].get(name), tuple) and waiting.get(name) != expected:
            problems.append(f"{name} while waiting: {waiting.get(name)!r:.300}")
    return problems


def main():
    options = runner.arguments(__doc__).parse_args()
    program = runner.Program(options.program, options.wine)
    tally = runner.Tally("end_to_end" + ("_windows" if options.wine else ""), options.verbose)
    everything = CASES + TRANSPOSE_CASES + example_cases()
    for c in everything:
        if c["only"] in (None, program.platform):
            tally.record(c["name"], check(program, c))
    by_name = {c["name"]: c for c in everything}
    for name in WAITING:
        c = by_name[name]
        if c["only"] in (None, program.platform):
            tally.record("waits for Enter: " + name, check_waiting(program, c))
    tally.finish()


if __name__ == "__main__":
    main()
