"""Properties of vok on generated input, each held against vok_compiler:

- for generated scores, `vok check` finds no error exactly when vok_compiler
  converts the score, and its first error is on the line where vok_compiler
  stops; it says the very same with its fast path off; `vok compile` writes the very roll file vok_compiler writes, and
  none when it fails;
- for generated rolls (no rows, all 30 notes, every note alone, random rows),
  vok_compiler turns what `vok score` writes back into the same roll;
- `vok svg` draws a hole for each note of each row, and nothing else.
"""

import os
import random
import re
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generated_scores  # noqa: E402
import runner  # noqa: E402
import score_model  # noqa: E402

ERROR = re.compile(rb"^song\.txt:(\d+)(?::\d+)?: error: ", re.M)


def check_score(program, vok, data, windows):
    problems = []
    _, _, status, _, files = runner.run(program, {"song.txt": data}, ["song.txt"])
    _, err, check_status, _, _ = runner.run(vok, {"song.txt": data}, ["check", "song.txt"])
    errors = [int(m.group(1)) for m in ERROR.finditer(err)]
    _, slow_err, slow_status, _, _ = runner.run(vok, {"song.txt": data},
                                                ["check", "--no-fast-path", "song.txt"])
    if (slow_err, slow_status) != (err, check_status):
        problems.append(f"with the fast path off vok check says {slow_err!r:.300}, with it "
                        f"{err!r:.300}")
    if (status == 0) != (not errors):
        problems.append(f"vok_compiler exits {status}, vok check says {err!r:.300}")
    if check_status != (0 if status == 0 else 1):
        problems.append(f"vok check exits {check_status}")
    stop = score_model.stop_line(data, windows)
    if errors and errors[0] != stop:
        problems.append(f"first error on line {errors[0]}, vok_compiler stops on {stop}: "
                        f"{err!r:.300}")
    _, _, compile_status, _, compiled = runner.run(vok, {"song.txt": data},
                                                   ["compile", "-q", "song.txt"])
    if status == 0 and compiled.get("song.vok") != files.get("song.vok"):
        problems.append("vok compile wrote another roll than vok_compiler")
    if status != 0 and ("song.vok" in compiled or compile_status != 1):
        problems.append(f"vok compile exits {compile_status} and leaves {sorted(compiled)}")
    return problems


def roll_bytes(program, header, rows):
    lines = ["VOK,1.1", header, "@@@@@"] + rows + ["END"]
    return program.text(lines)


def row_of(notes):
    bits = [0] * 5
    for k in notes:
        bits[k // 6] |= 0x20 >> (k % 6)
    return "".join(chr(0x40 | b) for b in bits)


def generated_rolls(rng, count):
    rolls = [("No rows", []), ("All thirty", [row_of(range(30))]),
             ("Each note alone", [row_of([k]) for k in range(30)]), ("", [row_of([0, 29])]),
             ("END", [])]
    for n in range(count):
        rows = [row_of([k for k in range(30) if rng.random() < rng.choice([0.05, 0.2, 0.5])])
                for _ in range(rng.randrange(0, 40))]
        header = "".join(rng.choice("abc XYZ-,.0123#&<>\"'é") for _ in range(rng.randrange(0, 30)))
        rolls.append((header.strip() or f"Random {n}", rows))
    return rolls


def svg_holes(picture):
    """{(row, note)} of the holes a picture draws, read from the places of the
    dots of its paths (a dot is a move, absolute for the first and relative
    after, and h0): the lane gives the note and the height the row, counted
    from the picture's first row. Each path must start in the row it names."""
    first = int(picture.get("data-first-row"))
    found = set()
    for path in picture.iter("{http://www.w3.org/2000/svg}path"):
        if path.get("data-row") is None:
            continue
        x = y = 0
        for i, (kind, dx, dy) in enumerate(re.findall(r"([Mm])(-?\d+) (-?\d+)h0", path.get("d"))):
            x, y = (int(dx), int(dy)) if kind == "M" else (x + int(dx), y + int(dy))
            lane, off_lane = divmod(x - 48 - 8, 16)
            row, off_row = divmod(y - 64 - 6, 12)
            if off_lane or off_row or not 0 <= lane < 30:
                found.add((first + row, f"a dot beside the holes' places, at {x},{y}"))
                continue
            if i == 0 and first + row != int(path.get("data-row")):
                found.add((first + row, f"a path that names row {path.get('data-row')}"))
            found.add((first + row, score_model.NOTES[lane]))
    return found


def holes(rows):
    return {(r + 1, score_model.NOTES[k]) for r, row in enumerate(rows) for k in range(30)
            if (ord(row[k // 6]) - 0x40) & (0x20 >> (k % 6))}


def check_roll(program, vok, header, rows):
    problems = []
    roll = roll_bytes(program, header.encode("utf-8").decode("latin-1"), rows)
    out, err, status, _, files = runner.run(vok, {"in.vok": roll}, ["score", "in.vok"])
    if status != 0:
        return [f"vok score exits {status}: {err!r:.200}"]
    score = out.replace(b"\r\n", b"\n")
    _, err, status, _, files = runner.run(program, {"tune.txt": score}, ["tune.txt"])
    if files.get("tune.vok") != roll:
        problems.append(f"the score {score!r:.200} gives {files.get('tune.vok')!r:.200}")
    out, err, status, _, _ = runner.run(vok, {"in.vok": roll}, ["svg", "in.vok", "-o", "-"])
    try:
        picture = ElementTree.fromstring(out)
    except ElementTree.ParseError as e:
        return problems + [f"the SVG is no XML: {e}"]
    drawn = svg_holes(picture)
    if drawn != holes(rows):
        problems.append(f"the SVG draws {len(drawn)} holes, the roll has {len(holes(rows))}")
    if picture.find("{http://www.w3.org/2000/svg}title").text != (header or None):
        problems.append("the SVG's title is not the header")
    return problems


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True, help="the vok to run")
    parser.add_argument("--seed", type=int, default=2024)
    parser.add_argument("--count", type=int, default=250)
    options = parser.parse_args()
    program = runner.Program(options.program, options.wine)
    vok = runner.Program(options.vok, options.wine)
    tally = runner.Tally("vok_properties" + ("_windows" if options.wine else ""), options.verbose)
    rng = random.Random(options.seed)
    for number in range(options.count):
        data = generated_scores.generate(rng)
        tally.record(f"score {number} (seed {options.seed}): {data!r:.300}",
                     check_score(program, vok, data, options.wine))
    for header, rows in generated_rolls(rng, options.count // 5):
        tally.record(f"roll {header!r} of {len(rows)} rows", check_roll(program, vok, header, rows))
    tally.finish()


if __name__ == "__main__":
    main()
