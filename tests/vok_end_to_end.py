"""End-to-end cases for vok: each command run as a user runs it, in a fresh
folder with the files given, its standard output, standard error, exit
status and every file of the folder afterwards compared with what a user must
see. Files not named stay exactly as they were, and no other file appears.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def score(*lines):
    return "\n".join(lines) + "\n"


def roll(header, *rows, end=True):
    return ["VOK,1.1", header, "@@@@@", *rows] + (["END"] if end else [])


def case(name, args, files=None, status=0, stderr="", stdout="", files_after=None, stdin=b"",
         only=None):
    """|files_after| maps names to their lines (a roll file or a score), bytes,
    or None for a file that must not be there."""
    return dict(name=name, args=args, files=files or {}, status=status, stderr=stderr,
                stdout=stdout, files_after=files_after or {}, stdin=stdin, only=only)


GOOD = score("Tune", "C-2E-2", "TRANSPOSE,12", "C-2", "END")
GOOD_ROLL = roll("Tune", "AD@@@", "@@A@@")
MISTAKES = score(
    "Tune", "C-2E-2", "H-2", "c-2", "C-2 E-2", "C-2melody", "TRANSPOSE 5", "TRANSPOSE,1", "C-4",
    "Eb4", "Cb2", "E#2", "C-", "end", "\tC-2 rest", "TRANSPOSE,30", "END", "more")
MISTAKE_MESSAGES = """\
song.txt:3:1: error: 'H-2' is not a note: the pitch letters run from A to G
song.txt:4:1: error: 'c-2' is not a note: pitch letters are capitals, as in 'C-2'
song.txt:5:4: error: ' E-' is not a note: tokens are written one after another, without blanks (a remark starts with a tab)
song.txt:6:4: error: 'mel' is not a note (a remark starts with a tab)
song.txt:7:1: error: TRANSPOSE without a number keeps the amount, but none is set yet: write the comma, as in 'TRANSPOSE,5'
song.txt:9:1: error: 'C-4' at TRANSPOSE +1 is 'C#4', above C-4, the highest note; the notes run from G-1 to C-4
song.txt:10:1: error: 'Eb4' ('D#4') at TRANSPOSE +1 is 'E-4', above C-4, the highest note; the notes run from G-1 to C-4
song.txt:11:1: error: 'Cb2' is B-1: the note names have no E#, B#, Fb or Cb; write 'B-1'
song.txt:12:1: error: 'E#2' is F-2: the note names have no E#, B#, Fb or Cb; write 'F-2'
song.txt:13:1: error: 'C-' is cut short: a note has three characters, such as C-2
song.txt:14:1: error: 'end' is read as notes: only END alone in capitals ends the score; write 'END'
song.txt:15:1: warning: the line starts with a tab, so it is a rest and 'C-2' is part of a remark
song.txt:16:1: error: invalid transpose amount 30: it must be from -20 to 20, and not 0
song.txt:18:1: warning: text after END is not read
"""
CUTS = b"Tune\nC-2\0E-2\nG-2\rA-2\nTRANSPOSE,3\nTRANSPOSE x\nEND\n"
CUT_MESSAGES = """\
song.txt:2:4: warning: a NUL cuts the line here: the rest of it is not read
song.txt:3:4: warning: a CR cuts the line here: the rest of it is not read
song.txt:5:1: warning: TRANSPOSE without a number keeps the amount +3
"""

CHECK = [
    case("check: a clean score says nothing", ["check", "song.txt"], {"song.txt": GOOD}),
    case("check: every mistake of a score, in file order", ["check", "song.txt"],
         {"song.txt": MISTAKES}, status=1, stderr=MISTAKE_MESSAGES),
    case("check: warnings alone pass", ["check", "song.txt"], {"song.txt": CUTS},
         stderr=CUT_MESSAGES),
    case("check: --werror counts warnings as errors", ["check", "--werror", "song.txt"],
         {"song.txt": CUTS}, status=1, stderr=CUT_MESSAGES),
    case("check: a score from standard input", ["check", "-"], stdin=b"T\nC-2\nH-2\nEND\n",
         status=1, stderr="<stdin>:3:1: error: 'H-2' is not a note: the pitch letters run from A to G\n"),
    case("check: no END line, and a header of notes", ["check", "song.txt"],
         {"song.txt": score("C-2E-2", "C-2")}, status=1,
         stderr="song.txt:1:1: warning: the first line is the header and is not read as notes: "
                "this beat is lost\n"
                "song.txt:2: error: no END line: the score must end with a line that reads END\n"),
    case("check: the rest of a line past 998 characters keeps its line and its column",
         ["check", "song.txt"], {"song.txt": score("T", "C-2\t" + "r" * 994 + "H-2", "END")},
         status=1,
         stderr="song.txt:2:999: warning: the line has 998 characters or more: what follows them "
                "is read as a line of its own\n"
                "song.txt:2:999: error: 'H-2' is not a note: the pitch letters run from A to G\n"),
    case("check: a line of 998 characters: its line feed makes a rest of its own",
         ["check", "song.txt"], {"song.txt": score("T", "C-2\t" + "r" * 994, "END")},
         stderr="song.txt:2:999: warning: the line has 998 characters or more: what follows them "
                "is read as a line of its own\n"),
    case("check: a line of 997 characters is read whole",
         ["check", "song.txt"], {"song.txt": score("T", "C-2\t" + "r" * 993, "END")}),
    case("check: text past character 127", ["check", "song.txt"],
         {"song.txt": score("T", "C-2" * 43, "END")}, status=1,
         stderr="song.txt:2:128: warning: the text goes on past character 127, and the rest is "
                "not read\n"
                "song.txt:2:4: warning: 'C-2' is written 42 times on the line, but a line is one "
                "beat and sounds each note once: keep one, or give each a line of its own\n"
                "song.txt:2:127: error: 'C' is cut short by the end of the line: a line holds 127 "
                "characters (42 notes), and the rest is not read; put the rest on a line of its "
                "own\n"),
    case("check: a byte order mark and a header that reads END", ["check", "a.txt", "b.txt"],
         {"a.txt": b"\xef\xbb\xbfTune\nC-2\nEND\n", "b.txt": score("END", "C-2")},
         stderr="a.txt:1:1: warning: the file starts with a UTF-8 byte order mark, which is "
                "copied into the roll's header\n"
                "b.txt:1:1: warning: the header reads END, so the score ends here\n"
                "b.txt:2:1: warning: text after END is not read\n"),
    case("check: lines that end in a lone CR", ["check", "song.txt"],
         {"song.txt": b"Tune\rC-2\rEND\r"}, status=1,
         stderr="song.txt:1:5: warning: the lines end in a lone CR, so the score reads as one "
                "long line and has no END line; save it with LF or CR LF line ends\n"
                "song.txt:1: error: no END line (the lone CR line ends hide it)\n"),
    case("check: notes out of range that one TRANSPOSE line would bring in",
         ["check", "song.txt"], {"song.txt": score("Tune", "C-2", "D-4E-4", "C-3", "END")},
         status=1,
         stderr="song.txt:3:1: error: 'D-4' is above C-4, the highest note; the notes run from "
                "G-1 to C-4\n"
                "song.txt:2: note: a line TRANSPOSE,-4 after the header would bring every note "
                "within G-1 to C-4 (any amount from -5 to -4 does)\n"),
    case("check: a missing score and a folder", ["check", "nothere.txt", "tunes"],
         {"tunes/a.txt": GOOD}, status=1,
         stderr="vok: nothere.txt: cannot be opened: No such file or directory\n"
                "vok: tunes: is a folder, not a score\n", only="linux"),
]

LONGEST = "/".join(["d" * 250] * 4) + "/"  # 1,004 bytes of folders

COMPILE = [
    case("compile: each score into its roll file, the bad one left as it was",
         ["compile", "a.txt", "b.txt", "c.txt"],
         {"a.txt": GOOD, "b.txt": score("T", "H-2", "END"), "b.vok": "\n".join(roll("Older", "A@@@@")) + "\n",
          "c.txt": score("Other", "G-1", "END")},
         status=1,
         stderr="vok: wrote a.vok\n"
                "b.txt:2:1: error: 'H-2' is not a note: the pitch letters run from A to G\n"
                "vok: wrote c.vok\n",
         files_after={"a.vok": GOOD_ROLL, "c.vok": roll("Other", "`@@@@")}),
    case("compile: --quiet", ["compile", "-q", "song.txt"], {"song.txt": GOOD},
         files_after={"song.vok": GOOD_ROLL}),
    case("compile: -o names the roll file", ["compile", "song.txt", "-o", "out/r.vok"],
         {"song.txt": GOOD, "out/keep": "x"}, stderr="vok: wrote out/r.vok\n",
         files_after={"out/r.vok": GOOD_ROLL}),
    case("compile: -o - writes the roll to standard output", ["compile", "song.txt", "-o", "-"],
         {"song.txt": GOOD}, stdout="\n".join(GOOD_ROLL) + "\n"),
    case("compile: -o - writes nothing for a score with errors", ["compile", "song.txt", "-o", "-"],
         {"song.txt": score("T", "C-2", "C-9", "END")}, status=1,
         stderr="song.txt:3:1: error: 'C-9' is above C-4, the highest note; the notes run from "
                "G-1 to C-4\n"
                "song.txt:2: note: the notes run from C-2 to C-9, more than the 30 notes from G-1 "
                "to C-4: no single TRANSPOSE brings them all in\n"),
    case("compile: -o with two scores is refused", ["compile", "a.txt", "b.txt", "-o", "x.vok"],
         {"a.txt": GOOD, "b.txt": GOOD}, status=2,
         stderr="vok: compile: -o names the roll file of a single score\n"),
    case("compile: the roll file would be the score itself", ["compile", "song.vok"],
         {"song.vok": GOOD}, status=1,
         stderr="vok: song.vok: it is the file being read, and is never written onto\n"),
    case("compile: a roll file that cannot be written", ["compile", "song.txt"],
         {"song.txt": GOOD, "song.vok/inside": "x"}, status=1,
         stderr="vok: song.vok: it is a folder\n"),
    # The longest name a score may have, 1,016 bytes, and one byte more.
    case("compile: a score's name of the most bytes", ["compile", LONGEST + "song1234.txt"],
         {LONGEST + "song1234.txt": GOOD}, stderr=f"vok: wrote {LONGEST}song1234.vok\n",
         files_after={LONGEST + "song1234.vok": GOOD_ROLL}, only="linux"),
    case("compile: a score's name one byte too long", ["compile", LONGEST + "song12345.txt"],
         {LONGEST + "song12345.txt": GOOD}, status=1,
         stderr=f"vok: {LONGEST}song12345.txt: a score's name has at most 1016 bytes\n",
         files_after={LONGEST + "song12345.vok": None}, only="linux"),
    case("compile: a score without END", ["compile", "song.txt"],
         {"song.txt": score("T", "C-2")}, status=1,
         stderr="song.txt:2: error: no END line: the score must end with a line that reads END\n"),
]

EXAMPLE_ROLL = open(os.path.join(TOP, "examples", "ode_to_joy.vok"), "rb").read()
HEADING = ("        1    |2           |3           |4\n"
           "        G#A#B|C#D#EF#G#A#B|C#D#EF#G#A#B|C\n")

SHOW = [
    case("show: the summary, the heading and a part of the rows",
         ["show", "--rows", "2:3", "ode.vok"], {"ode.vok": EXAMPLE_ROLL},
         stdout='"Ode to Joy - L. van Beethoven, 1824": 47 rows, 72 holes, lowest G-1, highest '
                'C-4, complete\n' + HEADING +
                "     2  . . .|. . .. . . .|. . o. . . .|.\n"
                "     3  . . .|. . .. . . .|. . .o . . .|.\n"),
    case("show: every note alone and all of them", ["show", "r.vok"],
         {"r.vok": "\n".join(roll("All", "`@@@@", "@@@@A", "\x7f\x7f\x7f\x7f\x7f")) + "\n"},
         stdout='"All": 3 rows, 32 holes, lowest G-1, highest C-4, complete\n' + HEADING +
                "     1  o . .|. . .. . . .|. . .. . . .|.\n"
                "     2  . . .|. . .. . . .|. . .. . . .|o\n"
                "     3  ooooo|oooooooooooo|oooooooooooo|o\n"),
    case("show: an unfinished roll is not shown, not even its summary",
         ["show", "r.vok"], {"r.vok": "\n".join(roll("Half", "A@@@@", end=False)) + "\n"},
         status=1, stderr="r.vok:4: error: no END line: unfinished, the conversion that wrote it "
                          "failed\n"
                          "vok: r.vok: damaged, not shown\n"),
    case("show: one roll and two holes, then two rows and one hole, in one run",
         ["show", "a.vok", "b.vok"],
         {"a.vok": "\n".join(roll("One", "AD@@@")) + "\n",
          "b.vok": "\n".join(roll("Two", "A@@@@", "@@@@@")) + "\n"},
         stdout='"One": 1 row, 2 holes, lowest C-2, highest E-2, complete\n' + HEADING +
                "     1  . . .|o . o. . . .|. . .. . . .|.\n"
                '"Two": 2 rows, 1 hole, lowest C-2, highest C-2, complete\n' + HEADING +
                "     1  . . .|o . .. . . .|. . .. . . .|.\n"
                "     2  . . .|. . .. . . .|. . .. . . .|.\n"),
    case("show: a damaged roll among good ones is left out, the others shown",
         ["show", "a.vok", "bad.vok", "c.vok"],
         {"a.vok": "\n".join(roll("One", "AD@@@")) + "\n",
          "bad.vok": "\n".join(roll("Bad", "A@@")) + "\n",
          "c.vok": "\n".join(roll("Three")) + "\n"},
         status=1,
         stderr="bad.vok:4: error: a row has 5 characters, this line 3: 'A@@'\n"
                "vok: bad.vok: damaged, not shown\n",
         stdout='"One": 1 row, 2 holes, lowest C-2, highest E-2, complete\n' + HEADING +
                "     1  . . .|o . o. . . .|. . .. . . .|.\n"
                '"Three": 0 rows, 0 holes, lowest none, highest none, complete\n' + HEADING),
]

# Every command that reads a roll, with what it says of a damaged one and
# the file it would write (None: standard output). Each is run with a file
# of the user's already there under that name, which must stay as it was.
ROLL_READERS = [
    (["show", "r.vok"], "damaged, not shown", None),
    (["svg", "r.vok", "-o", "r.svg"], "damaged, no picture written", "r.svg"),
    (["svg", "r.vok"], "damaged, no picture written", "r.svg"),
    (["score", "r.vok", "-o", "s.txt", "--force"], "damaged, no score written", "s.txt"),
    (["score", "r.vok"], "damaged, no score written", None),
    (["midi", "r.vok", "--force"], "damaged, no MIDI file written", "r.mid"),
    (["cut", "r.vok", "--force"], "damaged, not cut", "r.cut.svg"),
    (["print", "r.vok", "--force"], "damaged, no PDF written", "r.pdf"),
]


def damaged(name, lines, message, trailing="\n"):
    """The damaged roll |lines| given to each command that reads a roll:
    its errors and a word that nothing is written, nothing on standard
    output, the user's file left as it was, and no new file."""
    cases = []
    for args, words, output in ROLL_READERS:
        files = {"r.vok": "\n".join(lines) + trailing}
        if output:
            files[output] = "the user's own file\n"
        cases.append(case(f"damaged roll: {name}: {' '.join(args)}", args, files, status=1,
                          stderr=message + f"vok: r.vok: {words}\n"))
    return cases


DAMAGED = [case for cases in [
    damaged("no tag line", ["Tune", "@@@@@", "END"],
            "r.vok:1: error: no tag line VOK,1.1: this is not a roll file (a score becomes one with vok compile)\n"),
    damaged("another version", ["VOK,2.0", "Tune", "@@@@@", "END"],
            "r.vok:1: error: the roll format '2.0' is not known: this reads VOK,1.1\n"),
    damaged("a third line that is no empty row", ["VOK,1.1", "Tune", "A@@@@", "END"],
            "r.vok:3: error: the third line is 'A@@@@', not the empty row @@@@@\n"),
    damaged("a row of the wrong length", ["VOK,1.1", "Tune", "@@@@@", "A@@@", "END"],
            "r.vok:4: error: a row has 5 characters, this line 4: 'A@@@'\n"),
    damaged("a character outside @ to 0x7F", ["VOK,1.1", "Tune", "@@@@@", "A@?@@", "END"],
            "r.vok:4: error: character 3 of the row 'A@?@@' is outside @ to 0x7F\n"),
    damaged("a NUL in the empty row", ["VOK,1.1", "T", "@@@@@\0", "END"],
            "r.vok:3: error: the third line is '@@@@@\\x00', not the empty row @@@@@\n"),
    damaged("an END line with more after a NUL", ["VOK,1.1", "T", "@@@@@", "END\0x"],
            "r.vok:4: error: character 4 of the row 'END\\x00x' is outside @ to 0x7F\n"
            "r.vok:4: error: no END line: unfinished, the conversion that wrote it failed\n"),
    damaged("a header of 128 characters", ["VOK,1.1", "h" * 128, "@@@@@", "END"],
            "r.vok:2: error: the header has 128 characters, more than the 127 a roll's header "
            "holds\n"),
    damaged("rows after a header that reads END", ["VOK,1.1", "END", "@@@@@", "A@@@@", "END"],
            "r.vok:4: error: a row after a header that reads END, which ends the score at once\n"),
    damaged("lines after END", ["VOK,1.1", "T", "@@@@@", "END", "A@@@@", "B@@@@"],
            "r.vok:5: error: a line after END\n"),
    damaged("no END line", ["VOK,1.1", "T", "@@@@@", "A@@@@"],
            "r.vok:4: error: no END line: unfinished, the conversion that wrote it failed\n"),
    damaged("cut short in its last line", ["VOK,1.1", "T", "@@@@@", "A@"],
            "r.vok:4: error: the last line has no line end, so the file was cut short\n"
            "r.vok:4: error: a row has 5 characters, this line 2: 'A@'\n"
            "r.vok:4: error: no END line: unfinished, the conversion that wrote it failed\n",
            trailing=""),
    damaged("an empty file", [], "r.vok:1: error: the file is empty: no tag line VOK,1.1\n",
            trailing=""),
] for case in cases]

SVG = [
    case("svg: the picture beside the roll", ["svg", "ode.vok"], {"ode.vok": EXAMPLE_ROLL},
         stderr="vok: wrote ode.svg\n",
         files_after={"ode.svg": open(os.path.join(TOP, "docs", "ode_to_joy.svg"), "rb").read()}),
    case("svg: a damaged roll is not drawn, and no picture is written",
         ["svg", "r.vok", "-o", "r.svg"],
         {"r.vok": "\n".join(roll("Half", "A@@@@", end=False)) + "\n"}, status=1,
         stderr="r.vok:4: error: no END line: unfinished, the conversion that wrote it failed\n"
                "vok: r.vok: damaged, no picture written\n"),
]

SCORE = [
    case("score: to standard output", ["score", "r.vok"],
         {"r.vok": "\n".join(roll("Tune", "AD@@@", "@@@@@", "`@@@A", "\x7f\x7f\x7f\x7f\x7f"))
          + "\n"},
         stdout="Tune\nC-2E-2\n\nG-1C-4\nG-1G#1A-1A#1B-1C-2C#2D-2D#2E-2F-2F#2G-2G#2A-2A#2B-2C-3"
                "C#3D-3D#3E-3F-3F#3G-3G#3A-3A#3B-3C-4\nEND\n"),
    case("score: -o does not replace a score without --force", ["score", "r.vok", "-o", "s.txt"],
         {"r.vok": "\n".join(GOOD_ROLL) + "\n", "s.txt": "my score, with remarks\n"}, status=1,
         stderr="vok: s.txt: it exists already (--force replaces it)\n"),
    case("score: -o with --force replaces it", ["score", "r.vok", "-o", "s.txt", "--force"],
         {"r.vok": "\n".join(GOOD_ROLL) + "\n", "s.txt": "my score\n"},
         stderr="vok: wrote s.txt\n",
         files_after={"s.txt": ["Tune", "C-2E-2", "C-3", "END"]}),
    case("score: a damaged roll gives no score", ["score", "r.vok", "-o", "s.txt"],
         {"r.vok": "\n".join(roll("T", "A@@", end=True)) + "\n"}, status=1,
         stderr="r.vok:4: error: a row has 5 characters, this line 3: 'A@@'\n"
                "vok: r.vok: damaged, no score written\n",
         files_after={"s.txt": None}),
]

# A score with errors given to each command that reads a roll: the check's
# word for it, nothing written, the user's file as it was.
SCORE_READERS = [
    (["show", "song.txt"], "not shown", None),
    (["show", "song.txt", "--rows", "1:1"], "not shown", None),
    (["svg", "song.txt", "-o", "s.svg"], "no picture written", "s.svg"),
    (["svg", "song.txt"], "no picture written", "song.svg"),
    (["svg", "song.txt", "-o", "-"], "no picture written", None),
    (["score", "song.txt", "-o", "s.txt", "--force"], "no score written", "s.txt"),
    (["score", "song.txt"], "no score written", None),
    (["midi", "song.txt", "--force"], "not played", "song.mid"),
    (["cut", "song.txt", "--force"], "not cut", "song.cut.svg"),
    (["print", "song.txt", "--force"], "not printed", "song.pdf"),
]
BAD_SCORES = [
    ("an error on its third line", score("Tune", "C-2", "E-2", "H-2", "END")),
    ("no END line", score("Tune", "C-2")),
    ("an empty file", ""),
]
SCORE_ERRORS = [
    case(f"a score with errors: {what}: {' '.join(args)}", args,
         {"song.txt": text, **({output: "the user's own file\n"} if output else {})}, status=1,
         stderr=f"vok: song.txt: a score with errors, {words} ('vok check' shows them)\n")
    for what, text in BAD_SCORES for args, words, output in SCORE_READERS
]

NAMES = [
    case("names in any script: check names the score as it is", ["check", "Ода к радости.txt"],
         {"Ода к радости.txt": score("T", "H-2", "END")}, status=1,
         stderr="Ода к радости.txt:2:1: error: 'H-2' is not a note: the pitch letters run from A "
                "to G\n".encode("utf-8")),
    case("names in any script: compile writes the roll beside it", ["compile", "歌.txt", "Für.txt"],
         {"歌.txt": GOOD, "Für.txt": GOOD},
         stderr="vok: wrote 歌.vok\nvok: wrote Für.vok\n".encode("utf-8"),
         files_after={"歌.vok": GOOD_ROLL, "Für.vok": GOOD_ROLL}),
    case("names in any script: show and score read the roll", ["score", "歌.vok", "-o", "Ода.txt"],
         {"歌.vok": "\n".join(GOOD_ROLL) + "\n"}, stderr="vok: wrote Ода.txt\n".encode("utf-8"),
         files_after={"Ода.txt": ["Tune", "C-2E-2", "C-3", "END"]}),
]

USAGE = [
    case("usage: no command", [], status=2, stderr=None),
    case("usage: an unknown option", ["check", "--frob", "song.txt"], {"song.txt": GOOD},
         status=2, stderr=None),
    *[case(f"usage: {' '.join(given)} points to {near or 'no option'}", [command, *given, "r.vok"],
           {"r.vok": "\n".join(GOOD_ROLL) + "\n"}, status=2,
           stderr=f"vok: {command}: The following argument was not expected: {given[0]}\n" +
           (f"did you mean {near}?\n" if near else "") + f"Run 'vok help {command}' for its options.\n")
      for command, given, near in [
          ("check", ["--fixx"], "--fix"),
          ("check", ["--fixxx"], "--fix"),  # two edits away: still near
          ("check", ["--fixxxx"], None),  # three: not
          ("check", ["--fprnat"], "--format"),  # two letters slipped: two edits
          ("check", ["--werr"], "--werror"),
          ("check", ["--frob"], None),
          ("midi", ["--tempo", "120"], "--bpm"),  # the same thing by another word
          ("midi", ["--tempo=120"], "--bpm"),
          ("midi", ["--instrument", "3"], "--program"),
          ("import", ["--rows-per-bet", "2"], "--rows-per-beat"),
          ("import", ["--rows-per", "2"], "--rows-per-beat"),  # far, but the start of one
          ("import", ["--out-of", "drop"], "--out-of-range"),
          ("import", ["--ro", "2"], "--rows-per-beat"),
          ("import", ["--r", "2"], None),  # too short to tell
          ("import", ["--ou", "drop"], None),  # the start of --output and --out-of-range
          ("show", ["--row", "1:2"], "--rows"),
          ("svg", ["--colour", "never"], None),  # svg has no --color to point to
          ("compile", ["-x"], None),
      ]],
    case("usage: a bad --rows", ["show", "--rows", "5:2", "r.vok"],
         {"r.vok": "\n".join(GOOD_ROLL) + "\n"}, status=2,
         stderr="vok: show: --rows takes A:B, rows counted from 1 (A: and :B too), not '5:2'\n"),
    case("usage: --version", ["--version"], stdout="vok 1.1 (roll format VOK,1.1)\n"),
    case("usage: a command's --help", ["compile", "--help"], stdout=None),
]


def as_bytes(program, content):
    """A text file written by vok, as the platform ends its lines."""
    if isinstance(content, list):
        return program.text(content)
    return program.console(runner.line_bytes(content))


def check(program, c):
    out, err, status, before, after = runner.run(program, c["files"], c["args"], c["stdin"])
    problems = []
    if status != c["status"]:
        problems.append(f"exit status {status}, expected {c['status']}: {err!r:.300}")
    if c["stderr"] is not None and err != program.console(c["stderr"]):
        problems.append(f"stderr {err!r:.2000}\n    expected {program.console(c['stderr'])!r:.2000}")
    if c["stdout"] is not None and out != program.console(c["stdout"]):
        problems.append(f"stdout {out!r:.2000}\n    expected {program.console(c['stdout'])!r:.2000}")
    if c["name"].startswith("usage: a command's --help") and b"Usage" not in out:
        problems.append("no usage in --help")
    expected = dict(before)
    for name, content in c["files_after"].items():
        if content is None:
            expected.pop(name, None)
        elif content == b"?":
            expected[name] = after.get(name, b"missing")  # any content, but there
        else:
            expected[name] = as_bytes(program, content)
    if expected.get("r.svg") == b"missing":
        problems.append("r.svg was not written")
    for name in sorted(set(expected) | set(after)):
        if expected.get(name) != after.get(name):
            problems.append(f"{name}: {after.get(name)!r:.300}, expected {expected.get(name)!r:.300}")
    return problems


# Scores that show, svg and score take as the roll they convert into: each
# run on the score must give what it gives on the roll that vok_compiler
# writes of it, byte for byte, its output files too.
SAME_AS_ROLL = [
    ("two rows and a transposition", GOOD),
    ("remarks, bars and a tempo",
     score("Waltz\ttempo 90 bpm, 2 rows per beat", "C-2\tbar 1", "", "E-2G-2", "\tbar 2",
           "xxx", "C-4G-1", "END", "text after END")),
    ("CR LF line ends and a byte order mark",
     b"\xef\xbb\xbfTune\r\nC-2E-2\r\nTRANSPOSE,-3\r\nD#3\r\nEND\r\n"),
    ("a header that reads END", score("END", "C-2")),
    ("no rows", score("Empty", "END")),
    ("a long one", score("Long", *["C-2E-2G-2", "", "D-3", "C-4"] * 400, "END")),
]
SAME_RUNS = [
    ["show", "{}"],
    ["show", "--rows", "2:3", "{}"],
    ["svg", "{}"],
    ["svg", "{}", "-o", "-"],
    ["svg", "{}", "--rows", "3:", "-o", "p.svg"],
    ["score", "{}"],
    ["score", "{}", "-o", "copy.txt"],
]


def check_same_as_roll(vok, compiler, tally):
    for what, text in SAME_AS_ROLL:
        _, err, status, _, made = runner.run(compiler, {"song.txt": text}, ["song.txt"])
        roll_file = made.get("song.vok")
        if status != 0 or roll_file is None:
            tally.record(f"score in: {what}: vok_compiler", [f"status {status}, {err!r:.300}"])
            continue
        for args in SAME_RUNS:
            on_score = runner.run(vok, {"song.txt": text},
                                  [a.format("song.txt") for a in args])
            on_roll = runner.run(vok, {"song.vok": roll_file},
                                 [a.format("song.vok") for a in args])
            problems = []
            if on_score[2] != 0:
                problems.append(f"status {on_score[2]}: {on_score[1]!r:.300}")
            for i, part in ((0, "stdout"), (1, "stderr"), (2, "status")):
                if on_score[i] != on_roll[i]:
                    problems.append(f"{part} {on_score[i]!r:.300}, on the roll {on_roll[i]!r:.300}")
            written = {n: d for n, d in on_score[4].items() if n != "song.txt"}
            written_from_roll = {n: d for n, d in on_roll[4].items() if n != "song.vok"}
            if written != written_from_roll:
                problems.append(f"files {sorted(written)!r}, from the roll "
                                f"{sorted(written_from_roll)!r}, or their bytes differ")
            if not on_score[0] and not written:
                problems.append("nothing written")
            tally.record(f"score in: {what}: {' '.join(args).format('song.txt')} gives what the "
                         f"roll gives", problems)


def check_help_and_docs(vok, tally):
    """What the help and the docs say of the commands that read a roll: each
    takes a score too, and show's width is the one it prints."""
    all_notes = "\n".join(roll("All", "\x7f\x7f\x7f\x7f\x7f")) + "\n"
    out, _, status, _, _ = runner.run(vok, {"r.vok": all_notes}, ["show", "r.vok"])
    lines = out.replace(b"\r\n", b"\n").split(b"\n")[1:-1]  # the heading and the row
    widths = {len(line) for line in lines}
    problems = [] if status == 0 and len(widths) == 1 else [f"show gives {out!r}"]
    width = f"{max(widths, default=0)} columns".encode()
    help_show = runner.run(vok, {}, ["help", "show"])[0]
    with open(os.path.join(TOP, "docs", "guide.md"), "rb") as f:
        readme = f.read()
    with open(os.path.join(TOP, "docs", "vok.1"), "rb") as f:
        manual = f.read().replace(b"\n", b" ")
    for where, text in (("vok help show", help_show), ("docs/guide.md", readme), ("vok(1)", manual)):
        if width not in text:
            problems.append(f"{where} does not say show is {width.decode()} wide")
        for other in (b"40 columns", b"80 columns"):
            if other in text and other != width:
                problems.append(f"{where} says {other.decode()}")
    tally.record("show: its width, as the help and the docs state it", problems)
    for command in ("show", "svg", "score", "midi", "print", "cut"):
        text = runner.run(vok, {}, ["help", command])[0]
        problems = []
        if not re.search(rb"\n  ROLL \.\.\. +the roll files?\b[^\n]*\bor (a )?scores?\b", text):
            problems.append(f"the help does not say it reads a score: {text!r:.300}")
        usage = re.search(rb"\\fIroll\\fR\|\\fIscore\\fR", manual_section(manual, command))
        if not usage:
            problems.append("vok(1) does not give roll|score in its usage")
        tally.record(f"help {command}: reads a roll or a score", problems)


def manual_section(manual, command):
    """The part of vok(1) from the usage line of |command| to the next one."""
    start = manual.find(b".BR " + command.encode() + b' " [')
    end = manual.find(b".TP", start)
    return manual[start:end] if start >= 0 else b""


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True, help="the vok to run")
    options = parser.parse_args()
    vok = runner.Program(options.vok, options.wine)
    compiler = runner.Program(options.program, options.wine)
    tally = runner.Tally("vok_end_to_end" + ("_windows" if options.wine else ""), options.verbose)
    for c in CHECK + COMPILE + SHOW + DAMAGED + SVG + SCORE + SCORE_ERRORS + NAMES + USAGE:
        if c["only"] in (None, vok.platform):
            tally.record(c["name"], check(vok, c))
    check_same_as_roll(vok, compiler, tally)
    check_help_and_docs(vok, tally)
    tally.finish()


if __name__ == "__main__":
    main()
