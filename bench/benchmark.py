"""Benchmark: converts a large deterministic score with vok_compiler and
compares the time with `wc -l` reading the same file, in the same run.

    python3 bench/benchmark.py --program build/vok_compiler [--vok build/vok]
                               [--lines N] [--runs N]

It writes the score (default 4 million lines, about 40 MB: notes over the
whole range, flats, "xxx", a TRANSPOSE line every thousand lines, remarks
after tabs, an END line) into a temporary folder, runs each command several
times and prints the best time of each, the tool's throughput and the ratio
of the two times, the same for the score with CR LF line ends, and the peak
memory of one conversion of the full score and of one ten times smaller.
With --vok it also times `vok check` and `vok compile` on the score beside
vok_compiler, and `vok show`, `vok score` and `vok svg` on its roll and on the
roll ten times smaller, whose times must grow with the rows alone; and `vok
midi` on the smaller roll, and `vok import` with its peak memory on the MIDI
file that gives.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

SHARPS = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
FLATS = {"C#": "Db", "D#": "Eb", "F#": "Gb", "G#": "Ab", "A#": "Bb"}
REMARKS = ["\tmelody", "\tchord", "\tbar line", "\tforte", "\tthe second theme"]
AMOUNTS = [3, -5, 7, -12, 1, -1, 12, -20, 20, 5]
BLOCK_LINES = 1000


def token(rng, amount):
    """A note that lands in G1 to C4 once shifted by |amount|."""
    number = -1
    while number < 0:
        number = 19 + rng.randrange(30) - amount  # semitones above C0, as written
    octave, semitone = divmod(number, 12)
    name = SHARPS[semitone]
    if name in FLATS and rng.random() < 0.3:
        name = FLATS[name]
    return f"{name}{octave}"


def block(rng, amount):
    """One thousand lines: a TRANSPOSE line, then note lines."""
    lines = [f"TRANSPOSE,{amount}"]
    for _ in range(BLOCK_LINES - 1):
        tokens = [token(rng, amount) for _ in range(rng.choice([1, 2, 2, 3, 3, 4]))]
        if rng.random() < 0.05:
            tokens.insert(rng.randrange(len(tokens) + 1), "xxx")
        line = "".join(tokens)
        if rng.random() < 0.12:
            line += rng.choice(REMARKS)
        lines.append(line)
    return "\n".join(lines) + "\n"


def write_score(path, lines, newline="\n"):
    rng = random.Random(4)
    blocks = [block(rng, a) for a in AMOUNTS]
    with open(path, "w", newline=newline) as f:
        f.write("Benchmark score\n")
        for i in range(max(1, lines // BLOCK_LINES)):
            f.write(blocks[i % len(blocks)])
        f.write("END\n")


def timed(command, cwd):
    """Runs |command| once with standard input at its end; returns seconds."""
    start = time.perf_counter()
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed with status {done.returncode}: "
                 f"{done.stderr.decode(errors='replace')}")
    return seconds


def peak_memory(program, score, cwd):
    """The peak resident memory of one conversion, in KiB: read from the
    system while the tool waits for Enter after its completion message."""
    child = subprocess.Popen([program, score], cwd=cwd, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    peak = None
    for line in child.stdout:
        if line.startswith(b"Complete."):
            with open(f"/proc/{child.pid}/status") as status:
                for entry in status:
                    if entry.startswith("VmHWM:"):
                        peak = int(entry.split()[1])
            break
    child.communicate(b"\n")
    if child.returncode != 0 or peak is None:
        sys.exit(f"{program} did not complete {score}")
    return peak


def child_peak(command, cwd):
    """The peak resident memory of a command that needs no input, in KiB, as
    GNU time measures it (the rusage of a child forked from this script would
    count the script's own memory before the command started)."""
    if not os.path.exists("/usr/bin/time"):
        return "(unknown: GNU time is not installed)"
    done = subprocess.run(["/usr/bin/time", "-f", "peak %M"] + command, cwd=cwd,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    return int(done.stderr.decode().strip().splitlines()[-1].split()[-1])


def shaped_score(path, shape, lines, newline="\n"):
    """A score of one shape, for counting instructions a line."""
    rng = random.Random(7)
    with open(path, "w", newline=newline) as f:
        f.write("Shaped score\n")
        amount = 0
        for i in range(lines):
            if shape == "transpose every fifth line" and i % 5 == 0:
                amount = AMOUNTS[(i // 5) % len(AMOUNTS)]
                f.write(f"TRANSPOSE,{amount}\n")
                continue
            if shape == "only a remark":
                f.write("\tjust a remark on its own\n")
                continue
            count = 12 if shape == "twelve notes a line" else rng.choice([1, 2, 2, 3, 3, 4])
            line = "".join(token(rng, amount) for _ in range(count))
            if shape in ("a remark on every line", "CR LF with remarks"):
                line += rng.choice(REMARKS)
            f.write(line + "\n")
        f.write("END\n")


def instructions(program, score, cwd):
    """The instructions one conversion takes, counted by callgrind."""
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                           program, score], cwd=cwd, input=b"\n", capture_output=True)
    for line in done.stderr.decode(errors="replace").splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    sys.exit(f"callgrind counted nothing: {done.stderr[-300:]!r}")


def instructions_per_line(program, folder, lines):
    """Instructions a line for the benchmark's score and for each shape: the
    count of the score less that of an empty one, over its lines."""
    shutil_which = __import__("shutil").which
    if not shutil_which("valgrind"):
        print("instructions a line: valgrind is not installed")
        return
    with open(os.path.join(folder, "empty.txt"), "w") as f:
        f.write("Empty\nEND\n")
    base = instructions(program, "empty.txt", folder)
    write_score(os.path.join(folder, "counted.txt"), lines)
    write_score(os.path.join(folder, "counted_crlf.txt"), lines, newline="\r\n")
    scores = [("the benchmark's score, LF", "counted.txt"),
              ("the benchmark's score, CR LF", "counted_crlf.txt")]
    for shape in ("a remark on every line", "CR LF with remarks", "only a remark",
                  "transpose every fifth line", "twelve notes a line"):
        name = shape.replace(" ", "_") + ".txt"
        shaped_score(os.path.join(folder, name), shape, lines,
                     newline="\r\n" if shape.startswith("CR LF") else "\n")
        scores.append((shape, name))
    for what, name in scores:
        with open(os.path.join(folder, name), "rb") as f:
            count = sum(1 for _ in f)
        per_line = (instructions(program, name, folder) - base) / count
        print(f"instructions a line (callgrind): {per_line:6.1f}  {what}")


def best(command, cwd, runs):
    return min(timed(command, cwd) for _ in range(runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--lines", type=int, default=4_000_000)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--vok", help="vok, to time its commands as well")
    parser.add_argument("--counted-lines", type=int, default=400_000,
                        help="lines of the scores whose instructions callgrind counts (0: none)")
    options = parser.parse_args()
    program = os.path.abspath(options.program)

    with tempfile.TemporaryDirectory(prefix="vok_bench_") as folder:
        write_score(os.path.join(folder, "score.txt"), options.lines)
        write_score(os.path.join(folder, "small.txt"), options.lines // 10)
        write_score(os.path.join(folder, "crlf.txt"), options.lines, newline="\r\n")
        size = os.path.getsize(os.path.join(folder, "score.txt"))
        with open(os.path.join(folder, "score.txt"), "rb") as f:
            line_count = sum(1 for _ in f)
        print(f"score: {line_count} lines, {size / 1e6:.1f} MB")

        wc = best(["wc", "-l", "score.txt"], folder, options.runs)
        tool = best([program, "score.txt"], folder, options.runs)
        print(f"wc -l:        best of {options.runs}: {wc * 1000:8.1f} ms")
        print(f"vok_compiler: best of {options.runs}: {tool * 1000:8.1f} ms, "
              f"{size / 1e6 / tool:.0f} MB/s")
        print(f"ratio vok_compiler / wc -l: {tool / wc:.1f}")

        crlf_size = os.path.getsize(os.path.join(folder, "crlf.txt"))
        wc_crlf = best(["wc", "-l", "crlf.txt"], folder, options.runs)
        tool_crlf = best([program, "crlf.txt"], folder, options.runs)
        print(f"CR LF score, {crlf_size / 1e6:.1f} MB: wc -l {wc_crlf * 1000:.1f} ms, "
              f"vok_compiler {tool_crlf * 1000:.1f} ms, ratio {tool_crlf / wc_crlf:.1f}")
        if options.counted_lines > 0:
            instructions_per_line(program, folder, options.counted_lines)

        if options.vok:
            vok = os.path.abspath(options.vok)
            for command in (["check", "score.txt"], ["compile", "-q", "score.txt", "-o", "out.vok"]):
                took = best([vok] + command, folder, options.runs)
                print(f"vok {command[0]:8} best of {options.runs}: {took * 1000:8.1f} ms, "
                      f"{took / tool:.2f} times vok_compiler")
            timed([program, "small.txt"], folder)  # small.vok beside score.vok
            for command in (["show"], ["score"], ["svg", "-o", "-"]):
                big = best([vok] + command + ["score.vok"], folder, max(1, options.runs // 2))
                small = best([vok] + command + ["small.vok"], folder, max(1, options.runs // 2))
                print(f"vok {command[0]:8} {big * 1000:8.1f} ms on the roll, {small * 1000:7.1f} ms "
                      f"on one ten times smaller (ratio {big / small:.1f})")
            subprocess.run([vok, "svg", "-q", "score.vok", "-o", "score.svg"], cwd=folder,
                           check=True)
            with open(os.path.join(folder, "score.vok"), "rb") as f:
                holes = sum(bin(b - 0x40).count("1") for line in f.read().split(b"\n")[3:]
                            if len(line) == 5 for b in line)
            svg_peak = child_peak([vok, "svg", "-q", "score.vok", "-o", "-"], folder)
            print(f"vok svg      {os.path.getsize(os.path.join(folder, 'score.svg')) / max(1, holes):.1f} "
                  f"bytes a hole, peak memory {svg_peak} KiB")
            # MIDI: the smaller roll played as a file of several megabytes, and read back.
            midi = best([vok, "midi", "small.vok", "-o", "small.mid"], folder, 1)
            midi_size = os.path.getsize(os.path.join(folder, "small.mid"))
            importing = best([vok, "import", "small.mid", "-o", "back.txt", "--force"], folder,
                             options.runs)
            peak = child_peak([vok, "import", "small.mid", "-o", "back.txt", "--force"], folder)
            print(f"vok midi     {midi * 1000:8.1f} ms for {midi_size / 1e6:.1f} MB of MIDI; "
                  f"vok import {importing * 1000:.1f} ms on it, peak memory {peak} KiB")

        full = peak_memory(program, "score.txt", folder)
        small = peak_memory(program, "small.txt", folder)
        print(f"peak memory: {full} KiB on the full score, {small} KiB on one ten times "
              f"smaller (difference {full - small} KiB)")


if __name__ == "__main__":
    main()
