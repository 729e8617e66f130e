"""vok import of MusicXML, held against a notation program.

- Small files written here, one for each thing a score says (chords and
  rests, ties across bars, across another voice's note and across voices,
  ties that fall a little short, triplets, two voices with backup and
  forward, a pickup bar and bar numbers, changing divisions, repeats with
  endings, da capo al fine, dal segno al coda, also in words alone, tremolos,
  a transposing instrument, tempo marks, title and composer, grace and cue
  notes, --grace, a timewise file, .mxl archives, UTF-16): the score expected of
  each is written out here by hand, byte for byte, and vok_compiler must
  convert it.
- MuseScore (Debian's musescore3) as the independent reader: it reads the
  same small files and writes MIDI of them as it plays them, and `vok import`
  of that MIDI, on the grid and shift the MusicXML import chose, must give the
  same rows. MuseScore's own demo scores and ABC tunes (abc2midi, then
  MuseScore) give real MusicXML and .mxl files, held the same way, and read
  the same in UTF-16, and with their jumps in words alone.
- Damaged files of every kind: the message with its place, exit status 1, no
  score written, and the choices that do not apply.
"""

import glob
import io
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

import midi_import  # noqa: E402  (its ABC tunes)

STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(pitch, duration, *extra, voice=None, chord=False):
    """A <note>: |pitch| as "C3", "F#2", "Bb2" or "r" for a rest; |extra| are
    elements put in as written ("<tie type='start'/>", "<grace/>")."""
    parts = ["<note>"]
    if "<grace/>" in extra:
        parts.append("<grace/>")
    if chord:
        parts.append("<chord/>")
    if "<cue/>" in extra:
        parts.append("<cue/>")
    if pitch == "r":
        parts.append("<rest/>")
    else:
        alter = {"#": 1, "b": -1}.get(pitch[1], 0)
        parts.append(f"<pitch><step>{pitch[0]}</step>" + (f"<alter>{alter}</alter>" if alter else "") +
                     f"<octave>{pitch[-1]}</octave></pitch>")
    if duration is not None:
        parts.append(f"<duration>{duration}</duration>")
    parts += [e for e in extra if e not in ("<grace/>", "<cue/>")]
    if voice is not None:
        parts.append(f"<voice>{voice}</voice>")
    return "".join(parts) + "</note>"


def bar(number, *contents, implicit=False):
    return (f'<measure number="{number}"' + (' implicit="yes"' if implicit else "") + ">" +
            "".join(contents) + "</measure>")


def attributes(divisions, extra=""):
    return f"<attributes><divisions>{divisions}</divisions>{extra}</attributes>"


def sound(shown="", **marks):
    """A direction: what it shows (words, or <segno/> and <coda/>), and the
    <sound> that says how it plays."""
    if shown and not shown.startswith("<"):
        shown = f"<words>{shown}</words>"
    return f"<direction><direction-type>{shown}</direction-type><sound " + \
        " ".join(f'{k}="{v}"' for k, v in marks.items()) + "/></direction>"


def barline(location, repeat=None, ending=None, ending_type="start"):
    text = f'<barline location="{location}">'
    if ending:
        text += f'<ending number="{ending}" type="{ending_type}"/>'
    if repeat:
        text += f'<repeat direction="{repeat}"/>'
    return text + "</barline>"


def score(*parts, title=None, composer=None, movement=None, names=None):
    """A partwise score of |parts|, each a list of bars."""
    head = '<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1">\n'
    if title:
        head += f"<work><work-title>{title}</work-title></work>\n"
    if movement:
        head += f"<movement-title>{movement}</movement-title>\n"
    if composer:
        head += f'<identification><creator type="composer">{composer}</creator></identification>\n'
    names = names or [f"Part {i + 1}" for i in range(len(parts))]
    head += "<part-list>" + "".join(
        f'<score-part id="P{i + 1}"><part-name>{names[i]}</part-name></score-part>'
        for i in range(len(parts))) + "</part-list>\n"
    body = "".join(f'<part id="P{i + 1}">\n' + "\n".join(p) + "\n</part>\n"
                   for i, p in enumerate(parts))
    return (head + body + "</score-partwise>\n").encode("utf-8")


def timewise(*parts, title=None):
    """The same score as score() gives, written bar by bar."""
    head = '<?xml version="1.0" encoding="UTF-8"?>\n<score-timewise version="3.1">\n'
    if title:
        head += f"<work><work-title>{title}</work-title></work>\n"
    head += "<part-list>" + "".join(
        f'<score-part id="P{i + 1}"><part-name>Part {i + 1}</part-name></score-part>'
        for i in range(len(parts))) + "</part-list>\n"
    body = ""
    for b in range(len(parts[0])):
        number = re.search(r'number="([^"]*)"', parts[0][b]).group(1)
        body += f'<measure number="{number}">'
        for i, p in enumerate(parts):
            inner = re.sub(r"^<measure[^>]*>|</measure>$", "", p[b])
            body += f'<part id="P{i + 1}">{inner}</part>'
        body += "</measure>\n"
    return (head + body + "</score-timewise>\n").encode("utf-8")


def header(title, rows_per_beat, tempo=120, composer=None):
    rows = "row" if rows_per_beat == 1 else "rows"
    return f"{title}\ttempo {tempo} bpm, {rows_per_beat} {rows} per beat" + \
        (f", by {composer}" if composer else "")


def rows_text(head, rows):
    """A score's bytes: |rows| each "NOTES" or "NOTES\\tREMARK"."""
    return ("\n".join([head] + rows + ["END"]) + "\n").encode("utf-8")


D1 = attributes(1)
# A tie as notation programs write it: for the sound and for the eye.
TIE_START = ("<tie type='start'/>", "<notations><tied type='start'/></notations>")
TIE_STOP = ("<tie type='stop'/>", "<notations><tied type='stop'/></notations>")
FOUR = [""] * 3  # the rest of a bar of four beats at one row a beat

CHORDS = score([
    bar(1, D1, note("C3", 1), note("E3", 1), note("G3", 1, chord=True), note("r", 1),
        note("C3", 1))], title="Chords &amp; rests", composer="A. Composer")
TIES = score([
    bar(1, attributes(2), note("C3", 2), note("D3", 2, *TIE_START)),
    bar(2, note("D3", 2, *TIE_STOP), note("E3", 2))], title="Ties")
# The same, the tie only shown (<tied>), as some programs write it.
TIES_SHOWN = TIES.replace(b"<tie type='start'/>", b"").replace(b"<tie type='stop'/>", b"")
TRIPLETS = score([
    bar(1, attributes(3), *[note(p, 1, "<time-modification><actual-notes>3</actual-notes>"
                                 "<normal-notes>2</normal-notes></time-modification>")
                            for p in ("C3", "D3", "E3")], note("F3", 3))], title="Triplets")
# Quintuplet sixteenths as a notation program rounds them to whole divisions.
QUINTUPLETS = score([
    bar(1, attributes(256), *[note(p, d, "<time-modification><actual-notes>5</actual-notes>"
                                    "<normal-notes>4</normal-notes></time-modification>")
                              for p, d in (("C3", 51), ("D3", 51), ("E3", 51), ("F3", 51), ("G3", 52))],
        note("A3", 768))], title="Quintuplets")
VOICES = score([
    bar(1, attributes(2), note("C3", 4, voice=1), "<backup><duration>4</duration></backup>",
        "<forward><duration>2</duration></forward>", note("G2", 2, voice=2))], title="Voices")
PICKUP = score([
    bar(0, D1, note("G2", 1), implicit=True),
    bar(1, note("C3", 4))], title="Pickup")
DIVISIONS = score([
    bar(1, D1, note("C3", 1)),
    bar(2, attributes(4), note("D3", 1), note("E3", 3))], title="Divisions")
ENDINGS = score([
    bar(1, D1, barline("left", repeat="forward"), note("C3", 4)),
    bar(2, barline("left", ending="1"), note("D3", 4),
        barline("right", repeat="backward", ending="1", ending_type="stop")),
    bar(3, barline("left", ending="2"), note("E3", 4),
        barline("right", ending="2", ending_type="discontinue")),
    bar(4, note("F3", 4))], title="Endings")


def first_ending_numbered(number):
    """ENDINGS with the first ending's number |number|."""
    return score([
        bar(1, D1, barline("left", repeat="forward"), note("C3", 4)),
        bar(2, barline("left", ending=number), note("D3", 4),
            barline("right", repeat="backward", ending=number, ending_type="stop")),
        bar(3, barline("left", ending="2"), note("E3", 4),
            barline("right", ending="2", ending_type="discontinue")),
        bar(4, note("F3", 4))], title="Endings")


# A first ending closed, and no second: the bar after it belongs to no
# ending, played once after the repeat.
FIRST_ENDING_ONLY = score([
    bar(1, D1, barline("left", repeat="forward"), note("C3", 4)),
    bar(2, barline("left", ending="1"), note("D3", 4),
        barline("right", repeat="backward", ending="1", ending_type="stop")),
    bar(3, note("E3", 4))], title="First ending")
# A second ending that ends without a line down, then a bar repeated alone:
# the repeat after the endings starts its own passes.
ENDINGS_THEN_REPEAT = score([
    bar(1, D1, barline("left", repeat="forward"), note("C3", 4)),
    bar(2, barline("left", ending="1"), note("D3", 4),
        barline("right", repeat="backward", ending="1", ending_type="stop")),
    bar(3, barline("left", ending="2"), note("E3", 4),
        barline("right", ending="2", ending_type="discontinue")),
    bar(4, barline("left", repeat="forward"), note("F3", 4), barline("right", repeat="backward"))],
    title="Endings, then a repeat")
DA_CAPO = score([
    bar(1, D1, note("C3", 4)),
    bar(2, note("D3", 4), sound("Fine", fine="yes")),
    bar(3, note("E3", 4), sound("D.C. al Fine", dacapo="yes"))], title="Da capo")
DAL_SEGNO = score([
    bar(1, D1, note("C3", 4)),
    bar(2, sound("<segno/>", segno="s"), note("D3", 4)),
    bar(3, note("E3", 4), sound("To Coda", tocoda="c")),
    bar(4, note("F3", 4), sound("D.S. al Coda", dalsegno="s")),
    bar(5, sound("<coda/>", coda="c"), note("G3", 4))], title="Dal segno")
# A dal segno with no segno to go to: played through, with a warning.
LOST_SEGNO = score([
    bar(1, D1, note("C3", 4)),
    bar(2, note("D3", 4), sound("D.S.", dalsegno="s"))], title="Lost segno")
# A dal segno whose to coda has no coda: the segno taken, the coda not; the
# bars from the segno played to the end again. The search for the coda looks
# at every bar, the last included, and at no bar past it.
LOST_CODA = score([
    bar(1, D1, note("C3", 4)),
    bar(2, sound("<segno/>", segno="s"), note("D3", 4)),
    bar(3, note("E3", 4), sound("To Coda", tocoda="c")),
    bar(4, note("F3", 4), sound("D.S. al Coda", dalsegno="s"))], title="Lost coda")


def words(text):
    """A direction that shows |text| (words, or signs) and has no <sound>."""
    if not text.startswith("<"):
        text = f"<words>{text}</words>"
    return f"<direction><direction-type>{text}</direction-type></direction>"


# The jumps written only in words and signs, as some programs export them.
DA_CAPO_WORDS = score([
    bar(1, D1, note("C3", 4), words("dolce")),
    bar(2, note("D3", 4), words("FINE")),
    bar(3, note("E3", 4), words("Da Capo al Fine"))], title="Da capo")
DAL_SEGNO_WORDS = score([
    bar(1, D1, note("C3", 4)),
    bar(2, words("<segno/>"), note("D3", 4)),
    bar(3, note("E3", 4), words("To  Coda")),
    bar(4, note("F3", 4), words("d. s. al coda")),
    bar(5, words("<coda/>"), note("G3", 4))], title="Dal segno")
# Fine in words before any jump, and words that are no jump (though a segno
# is there to go to): played through.
NO_JUMP_WORDS = score([
    bar(1, D1, words("<segno/>"), note("C3", 4), words("Fine")),
    bar(2, note("D3", 4), words("D.S.S. dolce")),
    bar(3, note("E3", 4), words("Coda dolce"))], title="No jump")


def tremolo(kind, marks):
    return f'<notations><ornaments><tremolo type="{kind}">{marks}</tremolo></ornaments></notations>'


HALF_TIME = "<time-modification><actual-notes>2</actual-notes><normal-notes>1</normal-notes>" \
    "</time-modification>"
# Tremolos: a quarter note with two marks is four sixteenths, an eighth with
# one mark two sixteenths (its beam counts too), two half notes in turn with
# one mark eighths, and with no mark (unmeasured) a dotted eighth as written.
TREMOLOS = score([
    bar(1, attributes(4), note("C3", 4, "<type>quarter</type>", tremolo("single", 2)),
        note("D3", 4, "<type>half</type>", HALF_TIME, tremolo("start", 1)),
        note("E3", 4, "<type>half</type>", HALF_TIME, tremolo("stop", 1)),
        note("F3", 2, "<type>eighth</type>", tremolo("single", 1)),
        note("G3", 3, "<type>eighth</type><dot/>", tremolo("single", 0)))], title="Tremolos")
# A two-note tremolo's first note with no second is played as written, also
# at the end of a bar.
LONE_TREMOLO = score([
    bar(1, D1, note("C3", 1, "<type>quarter</type>", tremolo("start", 2)), note("D3", 1),
        note("E3", 1, "<type>quarter</type>", tremolo("single", 1)),
        note("F3", 1, "<type>quarter</type>", tremolo("start", 1)))], title="Lone tremolo")
TRANSPOSED = score([
    bar(1, attributes(1, "<transpose><diatonic>-1</diatonic><chromatic>-2</chromatic>"
                         "</transpose>"), note("D3", 2), note("E3", 2))],
    title="Clarinet in B flat")
OCTAVE_DOWN = score([
    bar(1, attributes(1, "<transpose><diatonic>0</diatonic><chromatic>0</chromatic>"
                         "<octave-change>-1</octave-change></transpose>"), note("E3", 4))],
    title="Bass guitar")
# A tie into the first ending, which the second ending's first note takes
# too, though it is written once.
TIE_INTO_ENDINGS = score([
    bar(1, D1, barline("left", repeat="forward"), note("C3", 2),
        note("D3", 2, *TIE_START)),
    bar(2, barline("left", ending="1"), note("D3", 2, *TIE_STOP), note("E3", 2),
        barline("right", repeat="backward", ending="1", ending_type="stop")),
    bar(3, barline("left", ending="2"), note("D3", 2), note("F3", 2),
        barline("right", ending="2", ending_type="stop"))], title="Tied endings")
# Bar numbers as programs write them: "12a" for the 12th bar's second half,
# "X1" for a bar not counted, which gets no remark.
BAR_NUMBERS = score([
    bar(12, D1, note("C3", 1)),
    bar('X1', note("D3", 1)),
    bar('13a', note("E3", 1))], title="Numbers")
# A tie over a bar line, and another voice's note of the same key written
# after the tie's first note: the tie still holds.
TIE_PAST_VOICE = score([
    bar(1, D1, note("D3", 4, *TIE_START, voice=1), "<backup><duration>4</duration></backup>",
        note("r", 1, voice=2), note("D3", 1, voice=2), note("r", 2, voice=2)),
    bar(2, note("D3", 4, *TIE_STOP, voice=1))], title="Tie past a voice")
# A tie that a file takes from voice 1 into voice 2.
TIE_ACROSS_VOICES = score([
    bar(1, D1, note("D3", 4, *TIE_START, voice=1)),
    bar(2, note("r", 4, voice=1), "<backup><duration>4</duration></backup>",
        note("D3", 4, *TIE_STOP, voice=2))], title="Tie across voices")


def short_tie(length):
    """A tie whose first note is |length| of the 64 divisions of a beat it
    has: the other voice fills the bar, so that the tied note starts later."""
    return score([
        bar(1, attributes(64), note("C3", 64, voice=1), note("D3", length, *TIE_START, voice=1),
            f"<backup><duration>{64 + length}</duration></backup>", note("G2", 128, voice=2)),
        bar(2, note("D3", 64, *TIE_STOP, voice=1), note("r", 64, voice=1))], title="Short tie")


TEMPO = score([
    bar(1, D1, sound(tempo="90"), note("C3", 4)),
    bar(2, "<direction><direction-type><metronome><beat-unit>half</beat-unit>"
           "<per-minute>50</per-minute></metronome></direction-type></direction>",
        note("D3", 4))], movement="Tempo marks")
GRACE = score([
    bar(1, D1, note("D3", None, "<grace/>"), note("C3", 2), note("E3", 2, "<cue/>"))],
    title="Grace")
# Grace notes as --grace plays them: a 32nd note each before the beat, in the
# time of the note before; one before the song's first note has no time.
GRACES = score([
    bar(1, D1, note("D3", None, "<grace/>"), note("C3", 1), note("F3", None, "<grace/>"),
        note("G3", None, "<grace/>"), note("B3", None, "<grace/>", chord=True), note("E3", 1)),
    bar(2, note("A3", None, "<grace/>"), note("C3", 2))], title="Graces")
TWO_PARTS = score(
    [bar(1, D1, note("C3", 2), note("E3", 2))],
    [bar(1, D1, note("G2", 4))], title="Two parts", names=["Flute", "Bassoon"])

# Durations in decimals, as MusicXML allows them, with the note types that
# notation programs write beside them.
DECIMALS = score([
    bar(1, D1, note("C3", "0.5", "<type>eighth</type>"), note("D3", "0.5", "<type>eighth</type>"),
        note("E3", "1", "<type>quarter</type>"), note("F3", "0.25", "<type>16th</type>"),
        note("G3", "0.75", "<type>eighth</type><dot/>"), note("A3", "1.000", "<type>quarter</type>"))],
    title="Decimals")
DECIMAL_VOICES = score([
    bar(1, attributes(2), note("C3", 4, "<type>half</type>", voice=1),
        "<backup><duration>4</duration></backup>", "<forward><duration>1.5</duration></forward>",
        note("G2", "0.5", "<type>16th</type>", voice=2),
        note("A2", "2", "<type>quarter</type>", voice=2))], title="Decimal voices")
DECIMAL_DIVISIONS = score([
    bar(1, D1, note("C3", "0.5", "<type>eighth</type>"),
        note("D3", "1.5", "<type>quarter</type><dot/>")),
    bar(2, attributes(3), note("E3", 3, "<type>quarter</type>"),
        note("F3", 3, "<type>quarter</type>"))], title="Decimal divisions")

# name, file, options, the score expected.
CASES = [
    ("chords and rests", CHORDS, [],
     rows_text(header("Chords & rests", 1, composer="A. Composer"),
               ["C-3\tbar 1", "E-3G-3", "", "C-3"])),
    ("a tie across a bar", TIES, [],
     rows_text(header("Ties", 1), ["C-3\tbar 1", "D-3", "\tbar 2", "E-3"])),
    ("a tie only shown", TIES_SHOWN, [],
     rows_text(header("Ties", 1), ["C-3\tbar 1", "D-3", "\tbar 2", "E-3"])),
    ("triplets", TRIPLETS, [],
     rows_text(header("Triplets", 3), ["C-3\tbar 1", "D-3", "E-3", "F-3", "", ""])),
    ("quintuplets rounded to whole divisions", QUINTUPLETS, [],
     rows_text(header("Quintuplets", 5), ["C-3\tbar 1", "D-3", "E-3", "F-3", "G-3", "A-3"] + [""] * 14)),
    ("two voices, backup and forward", VOICES, [],
     rows_text(header("Voices", 1), ["C-3\tbar 1", "G-2"])),
    ("--voice 2", VOICES, ["--voice", "2"],
     rows_text(header("Voices", 1), ["\tbar 1", "G-2"])),
    ("--held", TIES, ["--held"],
     rows_text(header("Ties", 1), ["C-3\tbar 1", "D-3", "D-3\tbar 2", "E-3"])),
    ("a pickup bar", PICKUP, [],
     rows_text(header("Pickup", 1), ["G-2\tbar 0", "C-3\tbar 1", "", "", ""])),
    ("bar numbers as written", BAR_NUMBERS, [],
     rows_text(header("Numbers", 1), ["C-3\tbar 12", "D-3", "E-3\tbar 13"])),
    ("a tie past another voice's note of its key", TIE_PAST_VOICE, [],
     rows_text(header("Tie past a voice", 1), ["D-3\tbar 1", "D-3", "", "", "\tbar 2", "", "",
                                               ""])),
    ("a tie from one voice into another", TIE_ACROSS_VOICES, [],
     rows_text(header("Tie across voices", 1), ["D-3\tbar 1", "", "", "", "\tbar 2", "", "",
                                                ""])),
    ("a tie whose notes fall short by a 32nd of a beat", short_tie(62), [],
     rows_text(header("Short tie", 1), ["G-2C-3\tbar 1", "D-3", "\tbar 2"])),
    ("a tie whose notes fall short by more", short_tie(61), [],
     rows_text(header("Short tie", 1), ["G-2C-3\tbar 1", "D-3", "D-3\tbar 2"])),
    ("divisions that change", DIVISIONS, [],
     rows_text(header("Divisions", 4),
               ["C-3\tbar 1", "", "", "", "D-3\tbar 2", "E-3", "", ""])),
    ("repeats with endings", ENDINGS, [],
     rows_text(header("Endings", 1), ["C-3\tbar 1"] + FOUR + ["D-3\tbar 2"] + FOUR +
               ["C-3\tbar 1"] + FOUR + ["E-3\tbar 3"] + FOUR + ["F-3\tbar 4"] + FOUR)),
    # A number past 31 names no ending, so the bar is played on both passes
    # and the second ending, after them, on neither; all the digits of a
    # long number are that number, none of them ending 1.
    *[(f"a first ending numbered {number}: no ending", first_ending_numbered(number), [],
       rows_text(header("Endings", 1), [f"{n}-3\tbar {b}" + "\n" * 3 for n, b in
                                       (("C", 1), ("D", 2), ("C", 1), ("D", 2), ("F", 4))]))
      for number in ("32", "1001", "10001")],
    ("--no-repeats", ENDINGS, ["--no-repeats"],
     rows_text(header("Endings", 1), ["C-3\tbar 1"] + FOUR + ["D-3\tbar 2"] + FOUR +
               ["E-3\tbar 3"] + FOUR + ["F-3\tbar 4"] + FOUR)),
    ("a first ending alone: the bar after it played once", FIRST_ENDING_ONLY, [],
     rows_text(header("First ending", 1), [f"{n}-3\tbar {b}" + "\n" * 3 for n, b in
                                           (("C", 1), ("D", 2), ("C", 1), ("E", 3))])),
    ("a repeat after a discontinued ending", ENDINGS_THEN_REPEAT, [],
     rows_text(header("Endings, then a repeat", 1),
               [f"{n}-3\tbar {b}" + "\n" * 3 for n, b in
                (("C", 1), ("D", 2), ("C", 1), ("E", 3), ("F", 4), ("F", 4))])),
    ("da capo al fine", DA_CAPO, [],
     rows_text(header("Da capo", 1), [f"{n}-3\tbar {b}" + "\n" * 3 for n, b in
                                      (("C", 1), ("D", 2), ("E", 3), ("C", 1), ("D", 2))])),
    ("dal segno al coda", DAL_SEGNO, [],
     rows_text(header("Dal segno", 1), [f"{n}-3\tbar {b}" + "\n" * 3 for n, b in
                                        (("C", 1), ("D", 2), ("E", 3), ("F", 4), ("D", 2),
                                         ("E", 3), ("G", 5))])),
    ("da capo al fine in words", DA_CAPO_WORDS, [],
     rows_text(header("Da capo", 1), [f"{n}-3\tbar {b}" + "\n" * 3 for n, b in
                                      (("C", 1), ("D", 2), ("E", 3), ("C", 1), ("D", 2))])),
    ("dal segno al coda in words and signs", DAL_SEGNO_WORDS, [],
     rows_text(header("Dal segno", 1), [f"{n}-3\tbar {b}" + "\n" * 3 for n, b in
                                        (("C", 1), ("D", 2), ("E", 3), ("F", 4), ("D", 2),
                                         ("E", 3), ("G", 5))])),
    ("words that are no jump", NO_JUMP_WORDS, [],
     rows_text(header("No jump", 1), [f"{n}-3\tbar {b}" + "\n" * 3 for n, b in
                                      (("C", 1), ("D", 2), ("E", 3))])),
    ("tremolos", TREMOLOS, ["--repeat", "0"],
     rows_text(header("Tremolos", 4), ["C-3\tbar 1", "C-3", "C-3", "C-3", "D-3", "", "E-3", "",
                                       "D-3", "", "E-3", "", "F-3", "F-3", "G-3", "", ""])),
    ("a two-note tremolo without its second note", LONE_TREMOLO, [],
     rows_text(header("Lone tremolo", 2), ["C-3\tbar 1", "", "D-3", "", "E-3", "E-3", "F-3", ""])),
    ("a transposing instrument", TRANSPOSED, [],
     rows_text(header("Clarinet in B flat", 1), ["C-3\tbar 1", "", "D-3", ""])),
    ("an instrument an octave down", OCTAVE_DOWN, [],
     rows_text(header("Bass guitar", 1), ["E-2\tbar 1", "", "", ""])),
    ("a tie into both endings", TIE_INTO_ENDINGS, [],
     rows_text(header("Tied endings", 1), ["C-3\tbar 1", "", "D-3", "", "\tbar 2", "", "E-3", "",
                                           "C-3\tbar 1", "", "D-3", "", "\tbar 3", "", "F-3",
                                           ""])),
    ("tempo marks", TEMPO, [],
     rows_text(header("Tempo marks", 1, tempo=90),
               ["C-3\tbar 1"] + FOUR + ["D-3\tbar 2, tempo 100 bpm"] + FOUR)),
    ("grace and cue notes", GRACE, [],
     rows_text(header("Grace", 1), ["C-3\tbar 1", ""])),
    ("--grace", GRACES, ["--grace", "--held"],
     rows_text(header("Graces", 8), ["C-3\tbar 1"] + ["C-3"] * 5 + ["F-3", "G-3B-3"] +
               ["E-3"] * 7 + ["A-3"] + ["C-3\tbar 2"] + ["C-3"] * 15)),
    ("grace notes left out", GRACES, ["--held"],
     rows_text(header("Graces", 1), ["C-3\tbar 1", "E-3", "C-3\tbar 2", "C-3"])),
    ("two parts", TWO_PARTS, [],
     rows_text(header("Two parts", 1), ["G-2C-3\tbar 1", "", "E-3", ""])),
    ("--part 2", TWO_PARTS, ["--part", "2"],
     rows_text(header("Two parts", 1), ["G-2\tbar 1", "", "", ""])),
    ("decimal durations", DECIMALS, [],
     rows_text(header("Decimals", 4), ["C-3\tbar 1", "", "D-3", "", "E-3", "", "", "", "F-3",
                                       "G-3", "", "", "A-3", "", "", ""])),
    ("decimal durations in backup and forward", DECIMAL_VOICES, [],
     rows_text(header("Decimal voices", 4), ["C-3\tbar 1", "", "", "G-2", "A-2", "", "", ""])),
    ("decimal durations where the divisions change", DECIMAL_DIVISIONS, [],
     rows_text(header("Decimal divisions", 2), ["C-3\tbar 1", "D-3", "", "", "E-3\tbar 2", "",
                                                "F-3", ""])),
    ("a timewise file", timewise(
        [bar(1, D1, note("C3", 2), note("E3", 2))], [bar(1, D1, note("G2", 4))], title="Two parts"),
     [], rows_text(header("Two parts", 1), ["G-2C-3\tbar 1", "", "E-3", ""])),
]


def mxl(entries, method=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as z:
        for name, data in entries:
            z.writestr(name, data)
    return buffer.getvalue()


CONTAINER = (b'<?xml version="1.0" encoding="UTF-8"?><container><rootfiles>'
             b'<rootfile full-path="music/song.xml" '
             b'media-type="application/vnd.recordare.musicxml+xml"/></rootfiles></container>')


def lying_size(archive):
    """|archive| with the unpacked size of its first entry claimed to be 10 bytes, in both
    headers."""
    data = bytearray(archive)
    data[22:26] = struct.pack("<I", 10)
    at = data.index(b"PK\x01\x02")
    data[at + 24:at + 28] = struct.pack("<I", 10)
    return bytes(data)


def corrupted(archive):
    """|archive| with bytes inside its first entry's packed data changed."""
    data = bytearray(archive)
    start = 30 + struct.unpack("<H", data[26:28])[0] + struct.unpack("<H", data[28:30])[0]
    for i in range(start + 2, start + 12):
        data[i] ^= 0x5A
    return bytes(data)


DEEP = b"<score-partwise>" + b"<a>" * 100000 + b"</a>" * 100000 + b"</score-partwise>"
# The same behind a DOCTYPE whose internal subset holds a declaration and
# closings, which the parser skips by the subset's brackets.
BEHIND_DOCTYPE = (b'<!DOCTYPE score-partwise [<!ENTITY e "x">' + b"</" * 100000 + b"]>\n" +
                  DEEP)


def nesting(levels, last=b"<a>"):
    """A score whose root holds elements |levels| deep in all, the deepest
    |last| (an empty one, "<a/>", is a level too)."""
    inner = b"<a>" * (levels - 2) + last + (b"</a>" if last == b"<a>" else b"")
    return b"<score-partwise>" + inner + b"</a>" * (levels - 2) + b"</score-partwise>"


def crowded(nodes):
    """A score of |nodes| elements and attributes: the root, then empty
    elements each with an attribute, and one without where the count is odd."""
    pairs, odd = divmod(nodes - 1, 2)
    return b"<score-partwise>" + b"<a b=''/>" * pairs + b"<a/>" * odd + b"</score-partwise>"


def encrypted(archive):
    """|archive| with its first entry marked as encrypted in the directory."""
    data = bytearray(archive)
    at = data.index(b"PK\x01\x02")
    data[at + 8] |= 1
    return bytes(data), at + 8


EMPTY_ZIP = b"PK\x05\x06" + bytes(18)
ESCAPE = "\x1b[2J"  # clears a terminal's screen
SHOWN = "\\x1B[2J"
LAUGHS = (b'<?xml version="1.0"?>\n<!DOCTYPE lolz [<!ENTITY lol "lol">'
          b'<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>\n' +
          CHORDS.split(b"\n", 1)[1].replace(b"A. Composer", b"&lol2;"))

# name, file name, bytes, the message after "vok: NAME: ".
DAMAGED = [
    ("not well-formed", "bad.musicxml", b'<?xml version="1.0"?>\n<score-partwise>\n  <part id="P1">\n',
     "line 4, column 1: not well-formed XML: unexpected end of data"),
    ("a mismatched closing tag", "bad.musicxml", b"<score-partwise>\n<part></note>",
     "line 2, column 13: not well-formed XML: invalid closing tag name"),
    ("XML of another kind", "bad.xml", b"<html><body/></html>",
     "XML, but not MusicXML: its root is <html>, not <score-partwise>"),
    ("text named as MusicXML", "bad.musicxml", b"just words\n",
     "line 1, column 1: not well-formed XML: expected <"),
    ("a NUL byte", "bad.musicxml", CHORDS[:60] + b"\0" + CHORDS[60:],
     "line 2, column 22: a NUL byte, which no XML file has"),
    ("UTF-16 with an odd number of bytes", "bad.musicxml", CHORDS.decode().encode("utf-16") + b"\n",
     "the file is in UTF-16 and ends in half a character (an odd number of bytes)"),
    ("UTF-16 with a lone surrogate", "bad.musicxml", CHORDS.decode().replace(
        "Chords", "Ch\ud800rds").encode("utf-16-be", "surrogatepass"),
     "line 3, column 21: a UTF-16 surrogate without its pair, which is no character"),
    ("UTF-16 with a lone second surrogate", "bad.musicxml", CHORDS.decode().replace(
        "Chords", "Ch\udc00rds").encode("utf-16-le", "surrogatepass"),
     "line 3, column 21: a UTF-16 surrogate without its pair, which is no character"),
    ("nested too deep", "bad.musicxml", DEEP,
     "line 1, column 782: elements nest more than 256 deep"),
    ("nested too deep behind a DOCTYPE", "bad.musicxml", BEHIND_DOCTYPE,
     "line 2, column 782: elements nest more than 256 deep"),
    ("nested too deep behind a DOCTYPE, compressed", "bad.mxl",
     mxl([("song.xml", BEHIND_DOCTYPE)]), "line 2, column 782: elements nest more than 256 deep"),
    ("nested 256 deep: read", "bad.musicxml", nesting(256),
     "line 1, column 1: the score has no parts"),
    ("nested 257 deep", "bad.musicxml", nesting(257),
     "line 1, column 782: elements nest more than 256 deep"),
    ("nested 257 deep, the last empty", "bad.musicxml", nesting(257, b"<a/>"),
     "line 1, column 782: elements nest more than 256 deep"),
    ("4,000,000 elements and attributes: read", "bad.mxl", mxl([("song.xml", crowded(4000000))]),
     "line 1, column 1: the score has no parts"),
    ("4,000,001 elements and attributes", "bad.mxl", mxl([("song.xml", crowded(4000001))]),
     f"line 1, column {17 + 9 * 1999999 + 3}: more than 4000000 elements and attributes, more "
     "than a score needs"),
    ("an empty zip archive", "bad.mxl", EMPTY_ZIP, "an empty zip archive, with no files in it"),
    ("an empty zip archive named as MusicXML", "bad.musicxml", EMPTY_ZIP,
     "an empty zip archive, with no files in it"),
    # Text from the file, escaped in the message.
    ("escapes in the root's name", "bad.musicxml", f"<sc{ESCAPE}ore/>".encode(),
     f"XML, but not MusicXML: its root is <sc{SHOWN}ore>, not <score-partwise>"),
    ("escapes in a voice", "bad.musicxml",
     score([bar(1, D1, note("C3", 1, voice=f"1{ESCAPE}"))]),
     f"line 5, column 145: voice '1{SHOWN}': vok reads voices 1 to 16"),
    ("escapes in a part's id, not in the list", "bad.musicxml", timewise(
        [bar(1, D1, note("C3", 1))]).replace(b'<part id="P1">', f'<part id="{ESCAPE}">'.encode()),
     f"line 4, column 21: part '{SHOWN}' is not in the part list"),
    ("escapes in a part's id, with too few bars", "bad.musicxml", score(
        [bar(1, D1, note("C3", 1))], [bar(1, D1, note("C3", 1)), bar(2, note("C3", 1))]).replace(
            b'"P2"', f'"P{ESCAPE}"'.encode()),
     f"line 7, column 1: part 'P{SHOWN}' has 2 bars and part 'P1' has 1"),
    ("escapes in the container's path", "bad.mxl",
     mxl([("META-INF/container.xml", CONTAINER.replace(b"music/song.xml", ESCAPE.encode())),
          ("song.xml", CHORDS)]),
     f"the archive has no '{SHOWN}', which its container names as the score"),
    ("escapes in an entry's name", "bad.mxl",
     corrupted(mxl([(f"song{ESCAPE}.xml", CHORDS * 4)])),
     f"'song{SHOWN}.xml' is damaged: its packed bytes do not unpack to the size it claims"),
    ("escapes in an encrypted entry's name", "bad.mxl",
     encrypted(mxl([(f"{ESCAPE}.xml", CHORDS)]))[0],
     f"damaged at byte {encrypted(mxl([(f'{ESCAPE}.xml', CHORDS)]))[1]}: '{SHOWN}.xml' is "
     "encrypted"),
    ("a note before the divisions", "bad.musicxml",
     score([bar(1, note("C3", 1))]), "line 5, column 21: a duration comes before the divisions "
     "are given"),
    ("a voice that is not a number", "bad.musicxml",
     score([bar(1, D1, note("C3", 1, voice="one"))]),
     "line 5, column 145: voice 'one': vok reads voices 1 to 16"),
    ("a pitch without a step", "bad.musicxml",
     score([bar(1, D1, "<note><pitch><octave>3</octave></pitch><duration>1</duration></note>")]),
     "line 5, column 76: a pitch's step is one of A to G"),
    ("divisions of zero", "bad.musicxml", score([bar(1, attributes(0), note("C3", 1))]),
     "line 5, column 33: divisions are a whole number from 1 to 1048576"),
    # 2^-20 of a division, at 2 divisions a quarter note: 2^21 ticks a quarter.
    ("a duration finer than the finest tick", "bad.musicxml",
     score([bar(1, attributes(2), note("C3", "0.00000095367431640625"), note("D3", 1))]),
     "line 5, column 123: the durations and divisions have no common multiple up to 1048576"),
    ("a fifth of a division after divisions of 2^19", "bad.musicxml",
     score([bar(1, attributes(524288), note("C3", 524288)),
            bar(2, D1, note("D3", "0.2"))]),
     "line 6, column 123: the durations and divisions have no common multiple up to 1048576"),
    ("a duration with an exponent", "bad.musicxml", score([bar(1, D1, note("C3", "5e-1"))]),
     "line 5, column 123: a duration is needed, a number of divisions"),
    ("a duration of more digits than any song", "bad.musicxml",
     score([bar(1, D1, note("C3", "123456789012345678901234567890.5"))]),
     "line 5, column 123: a duration longer than the song may be"),
    ("parts of different lengths", "bad.musicxml",
     score([bar(1, D1, note("C3", 1))], [bar(1, D1, note("C3", 1)), bar(2, note("C3", 1))]),
     "line 7, column 1: part 'P2' has 2 bars and part 'P1' has 1"),
    ("parts of different lengths, the second one bar", "bad.musicxml",
     score([bar(1, D1, note("C3", 1)), bar(2, note("C3", 1))], [bar(1, D1, note("C3", 1))]),
     "line 8, column 1: part 'P2' has 1 bar and part 'P1' has 2"),
    ("a zip without a score", "bad.mxl", mxl([("readme.txt", b"hello")]),
     "a zip archive without a MusicXML score in it"),
    ("a container naming no file there", "bad.mxl",
     mxl([("META-INF/container.xml", CONTAINER), ("song.xml", CHORDS)]),
     "the archive has no 'music/song.xml', which its container names as the score"),
    ("a damaged entry", "bad.mxl", corrupted(mxl([("song.xml", CHORDS * 4)])),
     "'song.xml' is damaged: its packed bytes do not unpack to the size it claims"),
    ("sizes that lie", "bad.mxl", lying_size(mxl([("song.xml", CHORDS)])),
     "'song.xml' is damaged: its packed bytes do not unpack to the size it claims"),
    ("a stored entry whose bytes changed", "bad.mxl",
     mxl([("song.xml", CHORDS)], zipfile.ZIP_STORED).replace(b"Chords", b"Chards"),
     "'song.xml' is damaged: its bytes do not match their checksum"),
    ("a cut archive", "bad.mxl", mxl([("song.xml", CHORDS)])[:-30],
     f"damaged at byte {len(mxl([('song.xml', CHORDS)])) - 30}: no end of the zip directory"),
    ("an entry packed another way", "bad.mxl", mxl([("song.xml", CHORDS)], zipfile.ZIP_BZIP2),
     "'song.xml' is packed by method 12, which vok does not unpack (only stored and deflated)"),
]


def bounded_run(vok, files, args, cpu_seconds=60):
    """(stderr, exit status, peak resident memory in MiB) of vok run in a
    fresh folder with |files|, its processor time bounded. Natively and
    without a sanitizer its address space is bounded as well (2 GiB), so that
    a run that would take much more fails at once."""
    folder = tempfile.mkdtemp(prefix="vok_bounded_")
    streams = tempfile.mkdtemp(prefix="vok_bounded_streams_")
    with open(vok.path, "rb") as f:
        sanitized = b"AddressSanitizer" in f.read()

    def limits():
        resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds))
        if not vok.wine and not sanitized:
            resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
    try:
        runner.lay_out(folder, files)
        err_path = os.path.join(streams, "stderr")
        with open(err_path, "wb") as err:
            child = subprocess.Popen(vok.command(args), cwd=folder, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=err,
                                     env=vok.environment(), preexec_fn=limits)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        return runner.read_file(err_path), child.returncode, usage.ru_maxrss // 1024
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(streams, ignore_errors=True)


def check_bounds(vok, tally):
    """Work and memory bounded by what a file holds: a small .mxl that
    unpacks to 256 MiB of empty elements is refused at the limit of elements,
    in memory of about its text; 40,000 parts, each named in a list in the
    other order, are listed with their names."""
    body = b"<a/>" * (((256 << 20) - 33) // 4)
    bomb = mxl([("song.xml", b"<score-partwise>" + body + b"</score-partwise>")])
    del body
    err, status, peak = bounded_run(vok, {"bomb.mxl": bomb}, ["import", "bomb.mxl"])
    expected = vok.console("vok: bomb.mxl: line 1, column 16000013: more than 4000000 elements "
                           "and attributes, more than a score needs\n")
    tally.record(f"a .mxl of {len(bomb) >> 10} KB unpacking to 256 MiB of elements",
                 ([] if (err, status) == (expected, 1) else [f"exit {status}, {err!r:.300}"]) +
                 ([] if peak < 1024 else [f"{peak} MiB of memory at its peak"]))
    count = 40000
    listed = "".join(f'<score-part id="P{i}"><part-name>Name {i}</part-name></score-part>'
                     for i in reversed(range(count)))
    parts = "".join(f'<part id="P{i}"/>' for i in range(count))
    many = f"<score-partwise><part-list>{listed}</part-list>{parts}</score-partwise>".encode()
    got = runner.run(vok, {"many.musicxml": many}, ["import", "--list", "many.musicxml"])
    expected = "".join(f'part {i + 1}: "Name {i}" (P{i}), 0 notes\n' for i in range(count))
    tally.record(f"--list of {count} parts, named in the other order",
                 runner.console_problems(vok, got[:3], expected, "", 0))
    err, status, _ = bounded_run(vok, {"many.musicxml": many}, ["import", "many.musicxml"],
                                 cpu_seconds=20)
    tally.record(f"{count} parts imported within 20 s of processor time",
                 [] if status == 0 else [f"exit {status}, {err!r:.300}"])


def check_tremolo_bounds(vok, tally):
    """The tremolos of a file play at most 1,000,000 notes together, counted
    before they are made: two of 500,000 sixteenths are read, and refused
    with a quarter note more."""
    for quarters, status, message in [(125000, 0, None), (125001, 1, "the tremolos play more "
                                                                  "than 1000000 notes")]:
        data = score([bar(1, D1, note("C3", quarters, "<type>whole</type>", tremolo("single", 2)),
                          note("D3", quarters, "<type>whole</type>", tremolo("single", 2)))])
        err, got, peak = bounded_run(vok, {"t.musicxml": data},
                                     ["import", "t.musicxml", "--max-rows", "100000000", "-q",
                                      "--rows-per-beat", "1", "-o", "-"], cpu_seconds=60)
        tally.record(f"tremolos of {quarters * 8} notes", (
            [] if got == status and (message is None or message.encode() in err)
            else [f"exit {got}, {err!r:.300}"]) +
            ([] if peak < 1024 else [f"{peak} MiB of memory at its peak"]))


def documented_commands(vok, compiler, tally, data):
    """The commands the guide shows for MusicXML, run as written on |data| (as
    song.musicxml and packed as song.mxl), each in a folder of its own: each
    writes the score it names, which vok_compiler converts."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(top, "docs", "guide.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme[readme.index("## From a notation program"):]
    start = section.index("```sh\n") + 6
    block = section[start:section.index("```\n", start)]
    commands = [line.split("#")[0].split() for line in block.splitlines() if line.strip()]
    files = {"song.musicxml": data, "song.mxl": mxl([("song.musicxml", data)])}
    problems = [] if len(commands) >= 3 and all(c[:2] == ["vok", "import"] for c in commands) \
        else [f"the commands shown: {commands}"]
    for command in commands:
        out, err, status, _, made = runner.run(vok, files, command[1:])
        written = sorted(set(made) - set(files))
        expected = [] if "--list" in command else \
            [command[command.index("-o") + 1] if "-o" in command else "song.txt"]
        if status != 0 or written != expected or ("--list" in command) != bool(out):
            problems.append(f"{' '.join(command)}: exit {status}, wrote {written}, {err!r:.200}")
        for name in written:
            if runner.run(compiler, {name: made[name]}, [name])[2] != 0:
                problems.append(f"{' '.join(command)}: vok_compiler refuses {name}")
    tally.record("the commands the guide shows for MusicXML", problems)


def check_case(vok, compiler, data, options, expected, name="song.musicxml"):
    _, err, status, _, files = runner.run(vok, {name: data}, ["import", name, "-o", "song.txt",
                                                              "--shift", "0"] + options)
    problems = []
    if status != 0:
        return [f"exit {status}: {err!r:.300}"]
    got = files.get("song.txt")
    expected = expected.replace(b"\n", vok.newline)
    if got != expected:
        problems.append(f"score {got!r:.600}\n    expected {expected!r:.600}")
    _, err, status, _, _ = runner.run(compiler, {"song.txt": got or b""}, ["song.txt"])
    if status != 0:
        problems.append(f"vok_compiler refuses the score: {err!r:.200}")
    return problems


def note_rows(score_bytes):
    """The note part of each row of a score, empty rows at the end left out."""
    lines = score_bytes.replace(b"\r\n", b"\n").decode("utf-8").split("\n")
    rows = [line.split("\t")[0] for line in lines[1:lines.index("END")]]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def held_against_midi(vok, musicxml_name, data, midi_data, options=()):
    """Imports the MusicXML (with |options|), then the MIDI that MuseScore
    made of it on the same grid and shift; their rows must be the same."""
    args = ["import", musicxml_name, "-o", "song.txt"] + list(options)
    _, err, status, _, files = runner.run(vok, {musicxml_name: data}, args)
    if status != 0:
        return [f"MusicXML import exits {status}: {err!r:.300}"]
    summary = re.search(rb"shift ([+-]\d+), .* (\d+) rows? per beat", err)
    args = ["import", "song.mid", "-o", "song.txt", "--shift", summary.group(1).decode(),
            "--rows-per-beat", summary.group(2).decode()]
    _, err2, status, _, midi_files = runner.run(vok, {"song.mid": midi_data}, args)
    if status != 0:
        return [f"MIDI import exits {status}: {err2!r:.300}"]
    ours, theirs = note_rows(files["song.txt"]), note_rows(midi_files["song.txt"])
    if ours == theirs:
        return []
    differing = [i for i in range(max(len(ours), len(theirs)))
                 if i >= len(ours) or i >= len(theirs) or ours[i] != theirs[i]]
    return [f"{len(ours)} rows, MuseScore's MIDI {len(theirs)}; {len(differing)} differ, "
            f"first {differing[:5]}: " +
            ", ".join(f"{ours[i] if i < len(ours) else None!r} against "
                      f"{theirs[i] if i < len(theirs) else None!r}" for i in differing[:3])]


def musescore(folder, source, target):
    """MuseScore's conversion of |source| into |target| (by its name's end)."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=folder, XDG_RUNTIME_DIR=folder)
    subprocess.run(["mscore3", "-o", target, source], cwd=folder, capture_output=True, env=env,
                   timeout=120, check=True)
    with open(os.path.join(folder, target), "rb") as f:
        return f.read()


def played_as_written(data):
    """A MuseScore export with what MuseScore plays otherwise than it writes
    taken out: grace notes, ornaments other than tremolos, rolled chords,
    glissandi, fermatas, and cue notes (which MuseScore plays; a chord's are removed,
    the others become rests)."""
    root = ET.fromstring(data)
    for parent in root.iter():
        for c in list(parent):
            if c.tag == "note" and c.find("grace") is not None:
                parent.remove(c)
            elif c.tag == "note" and c.find("cue") is not None:
                if c.find("chord") is not None:
                    parent.remove(c)
                    continue
                c.remove(c.find("cue"))
                for p in c.findall("pitch") + c.findall("tie"):
                    c.remove(p)
                c.insert(0, ET.Element("rest"))
            elif c.tag == "ornaments":
                for o in list(c):
                    if o.tag != "tremolo":
                        c.remove(o)
            elif c.tag in ("arpeggiate", "glissando", "slide", "fermata"):
                parent.remove(c)
    return ET.tostring(root, encoding="utf-8", xml_declaration=True)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    compiler = runner.Program(options.program, options.wine)
    vok = runner.Program(options.vok, options.wine)
    tally = runner.Tally("musicxml_import" + ("_windows" if options.wine else ""), options.verbose)

    for name, data, extra, expected in CASES:
        tally.record(name, check_case(vok, compiler, data, extra, expected))
    # A compressed file gives the same score as the plain one, whichever way
    # it is packed and wherever the container puts the score.
    for name, archive in [
            ("deflated, with a container", mxl([("META-INF/container.xml", CONTAINER),
                                                ("music/song.xml", CHORDS)])),
            ("stored, with a container", mxl([("META-INF/container.xml", CONTAINER),
                                              ("music/song.xml", CHORDS)], zipfile.ZIP_STORED)),
            ("without a container", mxl([("song.musicxml", CHORDS)]))]:
        tally.record(f".mxl {name}", check_case(vok, compiler, archive, [], CASES[0][3],
                                                name="song.mxl"))
    # What a file cannot be found by: its bytes tell MusicXML from MIDI.
    tally.record("a byte order mark and CR LF line ends", check_case(
        vok, compiler, b"\xef\xbb\xbf" + CHORDS.replace(b"\n", b"\r\n"), [], CASES[0][3]))
    tally.record("MusicXML named .mid", check_case(vok, compiler, CHORDS, [], CASES[0][3],
                                                   name="song.mid"))
    # UTF-16, as the XML declaration says, in either byte order, with a byte
    # order mark or without: the same score, whatever the file is named.
    in_utf16 = CHORDS.replace(b'encoding="UTF-8"', b'encoding="UTF-16"').decode()
    for encoding, mark in [("utf-16-le", True), ("utf-16-le", False), ("utf-16-be", True),
                           ("utf-16-be", False)]:
        data = ("\ufeff" if mark else "").encode(encoding) + in_utf16.encode(encoding)
        for file_name in ("song.musicxml", "song.mid"):
            tally.record(f"{encoding}{' with a byte order mark' if mark else ''} named {file_name}",
                         check_case(vok, compiler, data, [], CASES[0][3], name=file_name))
    tally.record("UTF-16 with CR LF and characters beyond 16 bits", check_case(
        vok, compiler, score([bar(1, D1, note("C3", 1))], title="\U0001d11e Cl\u00e9").decode()
        .replace("\n", "\r\n").encode("utf-16"), [],
        rows_text(header("\U0001d11e Cl\u00e9", 1), ["C-3\tbar 1"])))
    tally.record(".mxl with its score and container in UTF-16", check_case(
        vok, compiler, mxl([("META-INF/container.xml", CONTAINER.decode().encode("utf-16")),
                            ("music/song.xml", in_utf16.encode("utf-16-be"))]), [], CASES[0][3],
        name="song.mxl"))
    tally.record("entities declared in the file are left as written",
                 check_case(vok, compiler, LAUGHS, [], CASES[0][3].replace(
                     b"A. Composer", b"&lol2;")))
    # The finest tick: 2^-20 of a division at 1 division a quarter note; and
    # a duration with as many zeros after its point as it likes.
    tally.record("a duration of the finest tick", check_case(
        vok, compiler, score([bar(1, D1, note("C3", "0.00000095367431640625"), note("D3", 1))]),
        [], rows_text(header("song", 1), ["C-3D-3\tbar 1"])))
    tally.record("a half division after divisions of 2^19", check_case(
        vok, compiler, score([bar(1, attributes(524288), note("C3", 524288)),
                              bar(2, D1, note("D3", "0.5"), note("E3", "0.5"))]),
        [], rows_text(header("song", 2), ["C-3\tbar 1", "", "D-3\tbar 2", "E-3"])))
    tally.record("a duration with zeros after its point", check_case(
        vok, compiler, score([bar(1, D1, note("C3", " 1." + "0" * 40 + " "), note("D3", 1))]),
        [], rows_text(header("song", 1), ["C-3\tbar 1", "D-3"])))
    tally.record("no title: the file's name", check_case(
        vok, compiler, score([bar(1, D1, note("C3", 4))]), [], rows_text(
            header("song", 1), ["C-3\tbar 1", "", "", ""])))

    # The summary: what was left out and what the repeats played.
    _, err, status, _, _ = runner.run(vok, {"g.musicxml": GRACE}, ["import", "g.musicxml"])
    expected = ("vok: g.musicxml: 1 note read, shift +0, 0 folded, 0 dropped, 1 row per beat, "
                "2 rows written to g.txt\n"
                "vok: g.musicxml: 1 row per beat: every onset within 0.00 of a row\n"
                "vok: g.musicxml: shift +0: whole octaves, so the key is kept, with the most "
                "notes in range\n"
                "vok: g.musicxml: 1 grace note left out: it takes no time, so has no row "
                "(--grace plays it)\n"
                "vok: g.musicxml: 1 cue note left out: it is shown, not played\n")
    tally.record("summary of what was left out",
                 runner.console_problems(vok, (b"", err, status), "", expected, 0))
    # The jumps followed from their words alone, and those of a <sound>
    # (as MuseScore writes them) not mentioned.
    for data, told in [(DAL_SEGNO_WORDS, "'d. s. al coda' in bar 4, 'To  Coda' in bar 3"),
                       (DA_CAPO_WORDS, "'Da Capo al Fine' in bar 3"), (DAL_SEGNO, None)]:
        _, err, status, _, _ = runner.run(vok, {"j.musicxml": data}, ["import", "j.musicxml"])
        said = [line for line in err.decode().splitlines() if "words" in line]
        expected = [f"vok: j.musicxml: jumps followed from their words alone: {told}"] if told \
            else []
        tally.record(f"summary of jumps in words: {told}",
                     [] if status == 0 and said == expected else [f"exit {status}, said {said}"])
    _, err, status, _, _ = runner.run(vok, {"g.musicxml": GRACES}, ["import", "g.musicxml",
                                                                    "--grace"])
    said = [line for line in err.decode().splitlines() if "grace" in line]
    tally.record("summary of grace notes played", [] if status == 0 and said == [
        "vok: g.musicxml: 1 grace note left out: it would come before the song"]
        else [f"exit {status}, said {said}"])
    _, err, status, _, _ = runner.run(vok, {"e.musicxml": ENDINGS}, ["import", "e.musicxml", "-q"])
    tally.record("--quiet", runner.console_problems(vok, (b"", err, status), "", "", 0))
    _, err, status, _, _ = runner.run(vok, {"g.musicxml": GRACE}, ["import", "g.musicxml", "-q"])
    tally.record("--quiet leaves out the notes left out",
                 runner.console_problems(vok, (b"", err, status), "", "", 0))
    lost = ("vok: j.musicxml: warning: a dal segno or to coda has no segno or coda to go to, "
            "and is not taken\n")
    _, err, status, _, _ = runner.run(vok, {"j.musicxml": LOST_SEGNO}, ["import", "j.musicxml"])
    tally.record("a jump with nowhere to go: a warning",
                 runner.console_problems(vok, (b"", err, status), "", (
                     "vok: j.musicxml: 2 notes read, shift +0, 0 folded, 0 dropped, 1 row per "
                     "beat, 8 rows written to j.txt\n"
                     "vok: j.musicxml: 1 row per beat: every onset within 0.00 of a row\n"
                     "vok: j.musicxml: shift +0: whole octaves, so the key is kept, with the "
                     "most notes in range\n" + lost), 0))
    _, err, status, _, _ = runner.run(vok, {"j.musicxml": LOST_SEGNO},
                                      ["import", "j.musicxml", "-q"])
    tally.record("--quiet says the jump's warning all the same",
                 runner.console_problems(vok, (b"", err, status), "", lost, 0))
    _, err, status, _, after = runner.run(vok, {"j.musicxml": LOST_CODA},
                                          ["import", "j.musicxml", "-q"])
    played = [line.split(b"\t")[0] for line in after.get("j.txt", b"").splitlines()
              if line[1:3] == b"-3"]
    tally.record("a to coda with no coda: the segno taken, a warning",
                 runner.console_problems(vok, (b"", err, status), "", lost, 0) +
                 ([] if played == [b"C-3", b"D-3", b"E-3", b"F-3", b"D-3", b"E-3", b"F-3"]
                  else [f"played {played}"]))
    _, err, _, _, _ = runner.run(vok, {"e.musicxml": ENDINGS}, ["import", "e.musicxml"])
    tally.record("summary of the repeats", [] if vok.console(
        "vok: e.musicxml: the repeats and endings play 5 bars of the 4 written (--no-repeats "
        "keeps the written order)\n").decode() in err.decode() else [f"stderr {err!r}"])

    # A repeat is played as many times as it says, up to 16; more is played
    # 16 times, as the summary says.
    def repeats(times):
        return score([bar(b + 1, D1 if b == 0 else "", barline("left", repeat="forward"),
                          note("CDEF"[b] + "3", 4),
                          f'<barline location="right"><repeat direction="backward" '
                          f'times="{t}"/></barline>') for b, t in enumerate(times)],
                     title="Times")
    for times, options, plays, told in [
            ([16], [], [16], None),
            ([17], [], [16], "the repeat of bar 1 is played 16 times of the 17 written (16 is "
                             "the most vok plays)"),
            ([3, 20, 99], [], [3, 16, 16], "the repeat of bar 2 is played 16 times of the 20 "
                                           "written, and 1 other repeat 16 times too (16 is the "
                                           "most vok plays)"),
            ([40, 2, 17, 18], [], [16, 2, 16, 16], "the repeat of bar 1 is played 16 times of the "
                                                   "40 written, and 2 other repeats 16 times too "
                                                   "(16 is the most vok plays)"),
            ([20], ["--no-repeats"], [1], None)]:
        data = repeats(times)
        rows = [row for b, p in enumerate(plays) for row in
                [f"{'CDEF'[b]}-3\tbar {b + 1}", "", "", ""] * p]
        name = f"times {times} {' '.join(options)}".strip()
        problems = check_case(vok, compiler, data, options, rows_text(header("Times", 1), rows))
        _, err, _, _, _ = runner.run(vok, {"t.musicxml": data}, ["import", "t.musicxml"] + options)
        said = [line for line in err.decode().splitlines() if " is played " in line]
        expected = [f"vok: t.musicxml: {told}"] if told else []
        tally.record(name, problems + ([] if said == expected else [f"said {said}"]))

    # Onsets that no grid up to 64 rows a beat holds (septuplets against
    # triplets and sixteenths: 84 a beat): the grid of the fewest onsets off,
    # 28 (septuplets and sixteenths), with its report of fit.
    septuplets = score([bar(1, attributes(84), *[note("C3", 12) for _ in range(7)],
                            *[note("D3", 28) for _ in range(3)], *[note("E3", 21) for _ in range(4)])],
                       title="Septuplets")
    _, err, status, _, files = runner.run(vok, {"s.musicxml": septuplets}, ["import", "s.musicxml"])
    tally.record("no grid holds every onset: the nearest, and a warning",
                 [] if status == 0 and b"28 rows per beat" in files.get("s.txt", b"") and
                 b"warning: at 28 rows per beat, 2 of 14 onsets lie more than a tenth of a row off"
                 in err else [f"exit {status}: {err!r:.400}"])
    # Eighths and a note a 130th of a beat late, which no grid up to 64 holds:
    # from 2 rows a beat up to 12 none is off, and the coarsest of them is taken.
    late = score([bar(1, attributes(130), note("C3", 65), note("D3", 65), note("E3", 1),
                      note("F3", 129))], title="Late")
    _, err, status, _, files = runner.run(vok, {"l.musicxml": late}, ["import", "l.musicxml"])
    tally.record("no grid holds every onset: the coarsest of those none is off",
                 [] if status == 0 and (files.get("l.txt", b"").splitlines() or [b""])[0] ==
                 b"Late\ttempo 120 bpm, 2 rows per beat"  # LF here, CR LF on Windows
                 else [f"exit {status}: {files.get('l.txt', b'')!r:.200} {err!r:.400}"])
    # A third of a beat on a grid of 28 lands 28k/3 rows in: 1/3 of a row off.
    _, err, status, _, files = runner.run(vok, {"s.musicxml": septuplets},
                                          ["import", "s.musicxml", "-q"])
    tally.record("--quiet says the warning all the same, and it alone",
                 runner.console_problems(vok, (b"", err, status), "", (
                     "vok: s.musicxml: warning: at 28 rows per beat, 2 of 14 onsets lie more than "
                     "a tenth of a row off the grid, the furthest by 0.33 of a row; "
                     "--rows-per-beat sets another\n"), 0) +
                 ([] if b"28 rows per beat" in files.get("s.txt", b"") else ["no score written"]))

    # Limits: a song longer than --max-rows allows is refused before anything
    # is written, by the reader when its quarter notes alone are too many, and
    # by the import when its rows are, repeats included.
    whole_notes = score([bar(i, D1 if i == 1 else "", note("C3", 4)) for i in range(1, 4)],
                        title="Long")
    repeated = score([bar(1, D1, barline("left", repeat="forward"), note("C3", 4)),
                      bar(2, note("D3", 4), '<barline location="right"><repeat '
                                            'direction="backward" times="16"/></barline>')],
                     title="Repeated")
    for name, data, args, message in [
            ("more quarter notes than rows", whole_notes, ["--max-rows", "10"],
             "line 8, column 1: the song lasts longer than 10 quarter notes (--max-rows raises "
             "the limit)"),
            ("more rows than allowed", whole_notes, ["--max-rows", "12", "--rows-per-beat", "2"],
             "the score would have more than 12 rows (--max-rows raises the limit)"),
            ("repeats that play too long", repeated, ["--max-rows", "100"],
             "line 2, column 1: with its repeats the song lasts longer than 100 quarter notes "
             "(--max-rows raises the limit)")]:
        out, err, status, _, files = runner.run(vok, {"l.musicxml": data},
                                                ["import", "l.musicxml"] + args)
        tally.record(f"--max-rows: {name}", runner.console_problems(
            vok, (out, err, status), "", f"vok: l.musicxml: {message}\n", 1) +
            ([] if sorted(files) == ["l.musicxml"] else [f"files {sorted(files)}"]))

    # --list: each part and its voices.
    two_voices = score([bar(1, attributes(2), note("C3", 4, voice=1),
                            "<backup><duration>4</duration></backup>",
                            note("G2", 2, voice=2), note("A2", 2, voice=2))],
                       [bar(1, attributes(2), note("C2", 4, voice=1))],
                       title="List", names=["Piano", "Bass &amp; more"])
    got = runner.run(vok, {"l.musicxml": two_voices}, ["import", "--list", "l.musicxml"])
    tally.record("--list", runner.console_problems(vok, got[:3], (
        'part 1: "Piano" (P1), 3 notes\n'
        "  voice 1: 1 note, lowest C-3, highest C-3\n"
        "  voice 2: 2 notes, lowest G-2, highest A-2\n"
        'part 2: "Bass & more" (P2), 1 note\n'
        "  voice 1: 1 note, lowest C-2, highest C-2\n"), "", 0) +
        ([] if list(got[4]) == ["l.musicxml"] else [f"files {sorted(got[4])}"]))

    # Names and ids of parts escaped in the list.
    escaped = score([bar(1, D1, note("C3", 4))], names=[f"N{ESCAPE}"]).replace(
        b'"P1"', f'"P{ESCAPE}"'.encode())
    got = runner.run(vok, {"e.musicxml": escaped}, ["import", "--list", "e.musicxml"])
    tally.record("--list: escapes in a part's name and id", runner.console_problems(
        vok, got[:3], f'part 1: "N{SHOWN}" (P{SHOWN}), 1 note\n'
                      "  voice 1: 1 note, lowest C-3, highest C-3\n", "", 0))
    check_bounds(vok, tally)
    documented_commands(vok, compiler, tally, GRACES)
    check_tremolo_bounds(vok, tally)

    # Choices that do not apply, or that the file does not have: usage errors.
    for args, message in [
            (["--track", "1"], "vok: import: s.musicxml: --track and --channel are for MIDI files; "
                               "MusicXML has --part and --voice\n"),
            (["--part", "3"], "vok: import: s.musicxml has no part 3: its parts are 1 to 2 "
                              "(--list shows them)\n"),
            (["--voice", "4"], "vok: import: s.musicxml has no notes in voice 4: it has notes "
                               "in voice 1 (--list shows them)\n"),
            (["--part", "2", "--voice", "4"],
             "vok: import: s.musicxml has no notes in voice 4 in the part chosen: it has notes "
             "in voice 1 (--list shows them)\n"),
            (["--part", "1,2", "--voice", "4"],
             "vok: import: s.musicxml has no notes in voice 4 in the parts chosen: it has notes "
             "in voice 1 (--list shows them)\n")]:
        got = runner.run(vok, {"s.musicxml": TWO_PARTS}, ["import", "s.musicxml"] + args)
        tally.record(f"usage: {' '.join(args)}", runner.console_problems(vok, got[:3], "", message, 2) +
                     ([] if list(got[4]) == ["s.musicxml"] else [f"files {sorted(got[4])}"]))
    # MusicXML's choices on a MIDI file (a format 0 file of one note).
    midi = (b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", 12) +
            b"\x00\x90\x3c\x40\x60\x80\x3c\x40\x00\xff\x2f\x00")
    for args in (["--grace"], ["--no-repeats"], ["--part", "1"]):
        got = runner.run(vok, {"s.mid": midi}, ["import", "s.mid"] + args)
        tally.record(f"usage: {' '.join(args)} on a MIDI file", runner.console_problems(
            vok, got[:3], "", "vok: import: s.mid: --part, --voice, --no-repeats and --grace are "
                              "for MusicXML; a MIDI file has --track and --channel\n", 2) +
            ([] if list(got[4]) == ["s.mid"] else [f"files {sorted(got[4])}"]))
    for name, file_name, data, message in DAMAGED:
        out, err, status, _, files = runner.run(vok, {file_name: data}, ["import", file_name])
        expected = vok.console(f"vok: {file_name}: {message}\n")
        tally.record(f"damaged: {name}",
                     [] if status == 1 and err == expected and out == b"" and
                     sorted(files) == [file_name]
                     else [f"exit {status}, {err!r:.300}, expected {expected!r}, files "
                           f"{sorted(files)}"])

    # What is wrong in a file is told at the same line and column in UTF-16.
    for name, file_name, data, message in DAMAGED:
        if name.startswith("UTF-16"):
            continue
        if not file_name.endswith(".musicxml") or not data.lstrip().startswith(b"<"):
            continue  # text that does not start as XML is not told from its bytes
        data = data.decode("utf-8").encode("utf-16-le")
        got = runner.run(vok, {file_name: data}, ["import", file_name])
        tally.record(f"damaged in UTF-16: {name}", runner.console_problems(
            vok, got[:3], "", f"vok: {file_name}: {message}\n", 1) +
            ([] if sorted(got[4]) == [file_name] else [f"files {sorted(got[4])}"]))

    if not runner.require(tally, "MuseScore's readings", shutil.which("mscore3"),
                          "MuseScore (Debian: musescore3)"):
        tally.finish()
    folder = tempfile.mkdtemp(prefix="vok_musescore_")
    try:
        # The small files as MuseScore plays them.
        for name, data, extra, _ in CASES:
            # MuseScore plays grace and cue notes, reads no timewise files,
            # strikes again the second ending's first note that a tie into the
            # first ending holds, reads a backup or forward of a decimal
            # duration as none and holds a tie across any gap; and MIDI has
            # no way to sound a note of a key that is already sounding on
            # its channel. It reads next to nothing of a score with an
            # ending numbered past 31.
            if extra or name.startswith("a first ending numbered") or name in ("grace and cue notes", "a timewise file",
                                 "a tie into both endings",
                                 "decimal durations in backup and forward",
                                 "a tie whose notes fall short by more",
                                 "a tie past another voice's note of its key"):
                continue
            path = os.path.join(folder, "case.musicxml")
            with open(path, "wb") as f:
                f.write(data)
            tally.record(f"MuseScore: {name}",
                         held_against_midi(vok, "case.musicxml", data,
                                           musescore(folder, "case.musicxml", "case.mid")))
        # MuseScore's demo scores, and ABC tunes that MuseScore read as MIDI.
        sources = sorted(glob.glob("/usr/share/mscore3*/demos/*.msc[xz]"))
        for name, text in midi_import.TUNES.items():
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
            subprocess.run(["abc2midi", name, "-o", name + ".mid"], cwd=folder,
                           capture_output=True, check=True)
            sources.append(os.path.join(folder, name + ".mid"))
        if not runner.require(tally, "MuseScore's demo scores", sources,
                              "MuseScore's demos (Debian: musescore3-common)"):
            tally.finish()
        for source in sources:
            name = os.path.basename(source)
            exported = musescore(folder, source, "demo.musicxml")
            compressed = musescore(folder, source, "demo.mxl")
            # Plain and compressed give the same score.
            plain = runner.run(vok, {"demo.musicxml": exported}, ["import", "demo.musicxml", "-q"])
            packed = runner.run(vok, {"demo.mxl": compressed}, ["import", "demo.mxl", "-q"])
            tally.record(f"{name}: .mxl as .musicxml",
                         [] if plain[2] == 0 and plain[4].get("demo.txt") and
                         plain[4].get("demo.txt") == packed[4].get("demo.txt")
                         else [f"exit {plain[2]} {plain[1]!r:.200} and {packed[2]} "
                               f"{packed[1]!r:.200}"])
            # The same export in UTF-16 gives the same score.
            utf16 = exported.decode("utf-8").replace('encoding="UTF-8"', 'encoding="UTF-16"', 1)
            wide = runner.run(vok, {"demo.musicxml": utf16.encode("utf-16")},
                              ["import", "demo.musicxml", "-q"])
            tally.record(f"{name}: UTF-16 as UTF-8",
                         [] if wide[2] == 0 and wide[4].get("demo.txt") == plain[4].get("demo.txt")
                         else [f"exit {wide[2]} {wide[1]!r:.200}"])
            # Its jumps and marks without the <sound> that MuseScore writes
            # for them, the words and signs alone: the same score, and the
            # summary names the words followed (Brassed_Up has "D.S. al
            # Coda" and "To Coda"; Unclaimed_Gift a coda not written in words,
            # which no jump goes to).
            unsounded = re.sub(rb"<sound (segno|coda|dalsegno|tocoda|dacapo|fine)=\"[^\"]*\"/>", b"",
                               exported)
            if unsounded != exported:
                worded = runner.run(vok, {"demo.musicxml": unsounded}, ["import", "demo.musicxml"])
                told = [line for line in worded[1].decode().splitlines() if "their words" in line]
                shown = [w for w in ("D.S. al Coda", "To Coda") if f">{w}</words>".encode() in
                         exported]
                tally.record(f"{name}: jumps in words alone as with their sound",
                             [] if worded[2] == 0 and
                             worded[4].get("demo.txt") == plain[4].get("demo.txt") and
                             len(told) == (1 if shown else 0) and
                             all(f"'{w}' in bar" in told[0] for w in shown)
                             else [f"exit {worded[2]}, said {told}"])
            if "Brassed_Up" in name:
                # MuseScore leaves a note tied from before the segno silent
                # when it comes to it by the jump; the score holds no such
                # silence, so only its reading is checked.
                continue
            written = played_as_written(exported)
            with open(os.path.join(folder, "written.musicxml"), "wb") as f:
                f.write(written)
            # MuseScore writes what it read from MIDI with the chords' small
            # spreads as rests of a 128th note, which the MIDI import takes
            # back into the chord: those are compared at four rows a beat.
            grid = ["--rows-per-beat", "4"] if name.endswith(".abc.mid") else []
            tally.record(f"{name}: rows as MuseScore plays them",
                         held_against_midi(vok, "written.musicxml", written,
                                           musescore(folder, "written.musicxml", "written.mid"),
                                           grid))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    tally.finish()


if __name__ == "__main__":
    main()
