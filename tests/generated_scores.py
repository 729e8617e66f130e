"""Generated scores: many pseudo-random sources (notes over the whole range,
flats, "xxx", chords, TRANSPOSE lines, remarks, CR LF, long lines, the odd
unknown token or missing END), each converted by vok_compiler and compared
byte for byte with the plain model in score_model.py.

The scores come from a fixed seed, so every run checks the same ones; pass
--seed and --count to explore others.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402
import score_model  # noqa: E402

FLAT_NAMES = {"C#": "Db", "D#": "Eb", "F#": "Gb", "G#": "Ab", "A#": "Bb"}
ODD_TOKENS = ["H-2", "c-2", "E#2", "Cb2", "Fb3", "C-5", "G-0", "xx", "C-", "E", "END",
              "\xe9-2", "b-2", "C 2", "TRA", "\x1a-2"]


def spell(number, rng):
    """A token for the note |number| semitones above C0, sharp or flat."""
    octave, semitone = divmod(number, 12)
    name = score_model.SEMITONES[semitone]
    if name in FLAT_NAMES and rng.random() < 0.4:
        name = FLAT_NAMES[name]
    return name + str(octave)


def note_line(rng, amount, odd):
    tokens = []
    for _ in range(rng.choice([0, 1, 1, 1, 2, 2, 3, 4, 6])):
        r = rng.random()
        if r < 0.06:
            tokens.append("xxx")
        elif r < odd:
            tokens.append(rng.choice(ODD_TOKENS))
        else:
            # Mostly a note that lands in G1 to C4 once shifted; now and then
            # one that the shift carries just outside.
            target = 19 + rng.randrange(30) + (rng.choice([-1, 30]) if rng.random() < odd else 0)
            source = target - amount
            tokens.append(spell(source, rng) if 0 <= source < 120 else "C-2")
    line = "".join(tokens)
    if rng.random() < 0.2:
        line += "\t" + rng.choice(["melody", "chord", "rest", "C-2 is not read", "x" * 40])
    return line


def generate(rng):
    odd = rng.choice([0.0, 0.0, 0.0, 0.002, 0.02])
    lines = [rng.choice(["Generated tune", "", "A header, with C-2 in it", "END", "TRANSPOSE,3"])]
    amount = 0
    for _ in range(rng.randrange(1, 60)):
        r = rng.random()
        if r < 0.08:
            amount = rng.choice([a for a in range(-20, 21) if a != 0])
            form = rng.choice(["TRANSPOSE,%d", "TRANSPOSE, %d", "TRANSPOSE,%d\tshift",
                               "TRANSPOSE,%+d up or down"])
            lines.append(form % amount)
        elif r < 0.085:
            lines.append(rng.choice(["TRANSPOSE", "TRANSPOSE,0", "TRANSPOSE,25", "TRANSPOSE 3"]))
        elif r < 0.09:
            lines.append("C-2\t" + "r" * rng.choice([993, 994, 995, 1200]) + "D-2")
        elif r < 0.095:
            lines.append(rng.choice(["", "\tremark only", "END ", "end"]))
        else:
            lines.append(note_line(rng, amount, odd))
    if rng.random() < 0.95:
        lines.append("END")
        lines += ["after the end", "H-2"][: rng.randrange(3)]
    newline = "\r\n" if rng.random() < 0.2 else "\n"
    text = newline.join(lines) + (newline if rng.random() < 0.9 else "")
    return text.encode("latin-1")


def large(rng, size=300_000):
    """A score of |size| bytes or more that converts: it crosses the reader's
    and the writer's 64 KiB blocks several times, at places of every kind."""
    lines = ["Large generated tune"]
    amount, total = 0, 0
    while total < size:
        r = rng.random()
        if r < 0.01:
            amount = rng.choice([a for a in range(-20, 21) if a != 0])
            lines.append("TRANSPOSE,%d" % amount)
        elif r < 0.015:
            # The reader takes 998 characters: the rest is a line of its own.
            chord = note_line(rng, amount, 0.0).split("\t")[0]
            rest = note_line(rng, amount, 0.0).split("\t")[0]
            lines.append(chord + "\t" + "r" * (997 - len(chord)) + rest)
        else:
            lines.append(note_line(rng, amount, 0.0))
        total += len(lines[-1]) + 1
    lines.append("END")
    return ("\n".join(lines) + "\n").encode("latin-1")


def compare(program, data, windows):
    err, status, lines = score_model.convert(data, windows=windows)
    out, got_err, got_status, _, files = runner.run(program, {"song.txt": data}, ["song.txt"])
    expected_out = runner.BANNER + (runner.COMPLETE if status == 0 else "")
    problems = runner.console_problems(program, (out, got_err, got_status), expected_out, err,
                                       status)
    if files.get("song.vok") != program.text(lines):
        problems.append(f"roll file {files.get('song.vok')!r:.400}")
    return status, problems


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--seed", type=int, default=1101)
    parser.add_argument("--count", type=int, default=400)
    options = parser.parse_args()
    program = runner.Program(options.program, options.wine)
    rng = random.Random(options.seed)
    tally = runner.Tally("generated_scores" + ("_windows" if options.wine else ""), options.verbose)
    outcomes = {0: 0, 1: 0}
    for number in range(options.count):
        data = generate(rng)
        status, problems = compare(program, data, options.wine)
        outcomes[status] += 1
        tally.record(f"score {number} (seed {options.seed}): {data!r:.400}", problems)
    data = large(rng)
    status, problems = compare(program, data, options.wine)
    if status != 0:
        problems.append("the large score was refused")
    tally.record(f"large score of {len(data)} bytes (seed {options.seed})", problems)
    # The generator must keep both outcomes common, or it tests too little.
    print(f"{outcomes[0]} scores converted, {outcomes[1]} refused")
    if min(outcomes.values()) < options.count // 10:
        tally.record("the generated scores mix successes and failures", ["too few of one"])
    tally.finish()

if __name__ == "__main__":
    main()
