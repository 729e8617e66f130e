"""Benchmark: converts a large deterministic score with vok_compiler and
compares the time with `wc -l` reading the same file, in the same run.

    python3 bench/benchmark.py --program build/vok_compiler [--vok build/vok]
                               [--lines N] [--runs N]

It writes the score (default 4 million lines, about 40 MB: notes over the
whole range, flats, "xxx", a TRANSPOSE line every thousand lines, remarks
after tabs, an END line) into a temporary folder, runs each command several
times and prints the best time of each (with the tool's user and system
time), the tool's throughput and the ratio of the two times, the same into a
roll file that does not exist yet, the same for the score with CR LF line
ends, and the peak memory of one conversion of the full score and of one ten
times smaller.
With --vok it also times `vok check` and `vok compile` on the score beside
vok_compiler, and `vok show`, `vok score` and `vok svg` on its roll and on the
roll ten times smaller, whose times must grow with the rows alone; and `vok
midi` on the smaller roll, and `vok import` with its peak memory on the MIDI
file that gives; the answer of `vok lsp` to a keystroke in a clean score of
200,000 lines and in 20,000 lines of mistakes; and `vok check` (with and
without --format json) and `vok import` (MIDI and MusicXML) counted by
callgrind, with their system time and peak memory.
"""

import argparse
import json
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
LONG_REMARK = "\tthe second theme comes back here, softer, with the left hand"
BLOCK_LINES = 1000


def token(rng, amount, taken=None):
    """A note that lands in G1 to C4 once shifted by |amount|, none of |taken|
    (the semitones of the line's notes so far: a clean score names a note
    once a line)."""
    number = -1
    while number < 0 or (taken is not None and number in taken):
        number = 19 + rng.randrange(30) - amount  # semitones above C0, as written
    if taken is not None:
        taken.add(number)
    octave, semitone = divmod(number, 12)
    name = SHARPS[semitone]
    if name in FLATS and rng.random() < 0.3:
        name = FLATS[name]
    return f"{name}{octave}"


def block(rng, amount):
    """One thousand lines: a TRANSPOSE line, then note lines."""
    lines = [f"TRANSPOSE,{amount}"]
    for _ in range(BLOCK_LINES - 1):
        taken = set()
        tokens = [token(rng, amount, taken) for _ in range(rng.choice([1, 2, 2, 3, 3, 4]))]
        if rng.random() < 0.05:
            tokens.insert(rng.randrange(len(tokens) + 1), "xxx")
        line = "".join(tokens)
        if rng.random() < 0.12:
            line += rng.choice(REMARKS)
        lines.append(line)
    return "\n".join(lines) + "\n"


def write_score(path, lines, newline="\n", repeating=True):
    """The benchmark's score: its ten blocks over and over, or with
    |repeating| false a new block each time, of the same kind."""
    rng = random.Random(4)
    blocks = [block(rng, a) for a in AMOUNTS]
    with open(path, "w", newline=newline) as f:
        f.write("Benchmark score\n")
        for i in range(max(1, lines // BLOCK_LINES)):
            f.write(blocks[i % len(blocks)] if repeating or i < len(blocks)
                    else block(rng, AMOUNTS[i % len(AMOUNTS)]))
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
            if shape == "every other line empty" and i % 2 == 1:
                f.write("\n")
                continue
            count = 12 if shape == "twelve notes a line" else rng.choice([1, 2, 2, 3, 3, 4])
            line = "".join(token(rng, amount) for _ in range(count))
            if shape in ("a remark on every line", "CR LF with remarks"):
                line += rng.choice(REMARKS)
            if shape == "a long remark on every line":
                line += LONG_REMARK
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
                  "transpose every fifth line", "twelve notes a line",
                  "a long remark on every line", "every other line empty"):
        name = shape.replace(" ", "_") + ".txt"
        shaped_score(os.path.join(folder, name), shape, lines,
                     newline="\r\n" if shape.startswith("CR LF") else "\n")
        scores.append((shape, name))
    for what, name in scores:
        with open(os.path.join(folder, name), "rb") as f:
            count = sum(1 for _ in f)
        per_line = (instructions(program, name, folder) - base) / count
        print(f"instructions a line (callgrind): {per_line:6.1f}  {what}")


# vok check and vok import: instructions a line or a byte (callgrind), time
# against vok_compiler's on the same score, the system's time and the peak
# memory of one run.

def counted(command, cwd, stdin=None):
    """The instructions of one run of |command|, counted by callgrind."""
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"]
                          + command, cwd=cwd, input=stdin if stdin is not None else b"\n",
                          capture_output=True)
    for line in done.stderr.decode(errors="replace").splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    sys.exit(f"callgrind counted nothing: {done.stderr[-300:]!r}")


def usage(command, cwd):
    """The system time in ms and the peak memory in KiB of one run, as GNU time has them."""
    if not os.path.exists("/usr/bin/time"):
        return "system time and peak memory unknown: GNU time is not installed"
    done = subprocess.run(["/usr/bin/time", "-f", "usage %S %M"] + command, cwd=cwd,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    fields = done.stderr.decode().strip().splitlines()[-1].split()
    return f"system {float(fields[1]) * 1000:.0f} ms, peak memory {fields[2]} KiB"


def musicxml_song(path, measures):
    """A MusicXML song of |measures| bars of four chords, within the instrument's range."""
    steps = [("C", 0), ("D", 0), ("E", 0), ("F", 1), ("G", 0), ("A", 0), ("B", -1)]
    rng = random.Random(5)
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="3.1">\n'
                '<part-list><score-part id="P1"><part-name>Bench</part-name></score-part>'
                '</part-list>\n<part id="P1">\n')
        for m in range(1, measures + 1):
            f.write(f'<measure number="{m}">')
            if m == 1:
                f.write("<attributes><divisions>1</divisions><time><beats>4</beats>"
                        "<beat-type>4</beat-type></time></attributes>")
            for _ in range(4):
                for k in range(rng.choice([1, 2, 3])):
                    step, alter = rng.choice(steps)
                    chord = "<chord/>" if k else ""
                    altered = f"<alter>{alter}</alter>" if alter else ""
                    f.write(f"<note>{chord}<pitch><step>{step}</step>{altered}"
                            f"<octave>{rng.choice([3, 4])}</octave></pitch>"
                            "<duration>1</duration><type>quarter</type></note>")
            f.write("</measure>\n")
        f.write("</part>\n</score-partwise>\n")


def check_and_import_figures(program, vok, folder, runs, counted_lines):
    """vok check beside vok_compiler on the benchmark's scores, and vok import."""
    has_valgrind = __import__("shutil").which("valgrind")
    write_score(os.path.join(folder, "check_counted.txt"), counted_lines)
    with open(os.path.join(folder, "check_empty.txt"), "w") as f:
        f.write("Empty\nEND\n")
    for name in ("check_counted.txt", "score.txt"):
        with open(os.path.join(folder, name), "rb") as f:
            lines = sum(1 for _ in f)
        tool = best([program, name], folder, runs)
        for format_options in ([], ["--format", "json"]):
            command = [vok, "check"] + format_options
            took = best(command + [name], folder, runs)
            what = "vok check" + (" --format json" if format_options else "")
            figures = (f"{what:24} {lines:9,} lines: {took * 1000:7.1f} ms, {took / tool:.2f} times "
                       f"vok_compiler, {usage(command + [name], folder)}")
            if has_valgrind and name == "check_counted.txt":
                per_line = (counted(command + [name], folder)
                            - counted(command + ["check_empty.txt"], folder)) / lines
                compiler = (counted([program, name], folder)
                            - counted([program, "check_empty.txt"], folder)) / lines
                figures += (f"; {per_line:.1f} instructions a line "
                            f"(vok_compiler {compiler:.1f})")
            print(figures)
    # vok import: the MIDI file that vok midi makes of the smaller roll, and a MusicXML song.
    subprocess.run([vok, "midi", "-q", "small.vok", "-o", "import.mid", "--force"], cwd=folder,
                   check=True)
    musicxml_song(os.path.join(folder, "import.musicxml"), 4_000)
    musicxml_song(os.path.join(folder, "tiny.musicxml"), 1)
    with open(os.path.join(folder, "tiny.txt"), "w") as f:
        f.write("Tiny\nC-2\nEND\n")
    subprocess.run([vok, "compile", "-q", "tiny.txt"], cwd=folder, check=True)
    subprocess.run([vok, "midi", "-q", "tiny.vok", "-o", "tiny.mid", "--force"], cwd=folder,
                   check=True)
    for song, tiny in (("import.mid", "tiny.mid"), ("import.musicxml", "tiny.musicxml")):
        size = os.path.getsize(os.path.join(folder, song))
        command = [vok, "import", "-q", "--force", "-o", "imported.txt"]
        took = best(command + [song], folder, runs)
        figures = (f"vok import {song:16} {size / 1e6:.1f} MB: {took * 1000:7.1f} ms, "
                   f"{usage(command + [song], folder)}")
        if has_valgrind:
            per_byte = (counted(command + [song], folder) - counted(command + [tiny], folder)) / size
            figures += f"; {per_byte:.1f} instructions a byte"
        print(figures)


# The language server: a small driver opens a score, then types into it, one
# didChange a keystroke, and takes the time until the publishDiagnostics
# that answers each; callgrind counts the instructions of the keystrokes as the
# count of a session with them less that of one without.

def lsp_message(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def lsp_session(text, keystrokes):
    """The messages of a session: initialize, didOpen of |text|, one didChange
    for each (line, character, typed) in |keystrokes|, shutdown and exit."""
    uri = "file:///bench/score.txt"
    messages = [{"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}},
                {"jsonrpc": "2.0", "method": "initialized", "params": {}},
                {"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
                    "uri": uri, "languageId": "vok", "version": 1, "text": text}}}]
    for version, (line, character, typed) in enumerate(keystrokes, start=2):
        at = {"line": line, "character": character}
        messages.append({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
            "textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"range": {"start": at, "end": at}, "text": typed}]}})
    messages += [{"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
                 {"jsonrpc": "2.0", "method": "exit"}]
    return [lsp_message(m) for m in messages]


def lsp_keystrokes(line, count):
    """|count| keystrokes typing notes at the start of line |line| (from 0)."""
    typed = "E-2" * ((count + 2) // 3)
    return [(line, k, typed[k]) for k in range(count)]


def read_lsp_message(stream):
    length = None
    while True:
        header = stream.readline()
        if not header:
            sys.exit("vok lsp closed its output")
        if header in (b"\r\n", b"\n"):
            break
        if header.lower().startswith(b"content-length:"):
            length = int(header.split(b":")[1])
    return stream.read(length)


def lsp_times(vok, text, keystrokes):
    """The seconds from each didChange sent until the diagnostics that answer it."""
    messages = lsp_session(text, keystrokes)
    server = subprocess.Popen([vok, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    server.stdin.write(b"".join(messages[:3]))
    server.stdin.flush()
    read_lsp_message(server.stdout)  # the answer to initialize
    read_lsp_message(server.stdout)  # the diagnostics of the opened score
    times = []
    for message in messages[3:-2]:
        start = time.perf_counter()
        server.stdin.write(message)
        server.stdin.flush()
        answer = read_lsp_message(server.stdout)
        times.append(time.perf_counter() - start)
        if b"publishDiagnostics" not in answer:
            sys.exit("vok lsp answered a keystroke with something else")
    server.stdin.write(b"".join(messages[-2:]))
    server.stdin.close()
    server.wait()
    return times


def lsp_instructions(vok, text, keystrokes, folder):
    """Instructions a keystroke, as callgrind counts them."""
    counts = []
    for strokes in ([], keystrokes):
        path = os.path.join(folder, "session.lsp")
        with open(path, "wb") as f:
            f.write(b"".join(lsp_session(text, strokes)))
        with open(path, "rb") as session:
            done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                   vok, "lsp"], stdin=session, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        found = [int(line.split(":")[-1]) for line in
                 done.stderr.decode(errors="replace").splitlines() if "Collected :" in line]
        if not found:
            sys.exit(f"callgrind counted nothing: {done.stderr[-300:]!r}")
        counts.append(found[0])
    return (counts[1] - counts[0]) / len(keystrokes)


def mistaken_score(lines):
    """A score of |lines| lines of which nine in ten are mistakes."""
    body = "".join("C-2E-2\n" if i % 10 == 0 else "H-2\n" for i in range(lines))
    return "Mistakes\n" + body + "END\n"


def language_server_figures(vok, folder, runs):
    clean_path = os.path.join(folder, "lsp_clean.txt")
    write_score(clean_path, 200_000)
    with open(clean_path) as f:
        clean = f.read()
    scores = [("a clean 200,000-line score", clean, 100_000),
              ("20,000 lines, nine in ten mistakes", mistaken_score(20_000), 10_000)]
    has_valgrind = __import__("shutil").which("valgrind")
    for what, text, line in scores:
        strokes = lsp_keystrokes(line, 30)
        times = sorted(lsp_times(vok, text, strokes))
        median = times[len(times) // 2]
        figures = f"median {median * 1000:.2f} ms, best {times[0] * 1000:.2f} ms"
        if has_valgrind:
            figures += f", {lsp_instructions(vok, text, strokes[:10], folder):,.0f} instructions"
        print(f"vok lsp, a keystroke's diagnostics in {what}: {figures}")


def best(command, cwd, runs):
    return min(timed(command, cwd) for _ in range(runs))


def timed_times(command, cwd, before=None):
    """Runs |command| once as timed() does, after |before| (untimed); returns
    the seconds on the clock, of user time and of system time."""
    if before:
        before()
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{command[0]} failed with status {child.returncode}")
    return seconds, usage.ru_utime, usage.ru_stime


def best_times(command, cwd, runs, before=None):
    """The run of |command| with the best time on the clock, as timed_times()."""
    return min(timed_times(command, cwd, before) for _ in range(runs))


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
        tool, tool_user, tool_system = best_times([program, "score.txt"], folder, options.runs)
        print(f"wc -l:        best of {options.runs}: {wc * 1000:8.1f} ms")
        print(f"vok_compiler: best of {options.runs}: {tool * 1000:8.1f} ms, "
              f"{size / 1e6 / tool:.0f} MB/s (user {tool_user * 1000:.1f} ms, "
              f"system {tool_system * 1000:.1f} ms)")
        print(f"ratio vok_compiler / wc -l: {tool / wc:.1f}")
        # The same conversion into a roll file that does not exist yet: the
        # difference is the system emptying the roll of the run before.
        roll = os.path.join(folder, "score.vok")
        fresh, fresh_user, fresh_system = best_times(
            [program, "score.txt"], folder, options.runs,
            before=lambda: os.path.exists(roll) and os.remove(roll))
        print(f"vok_compiler into a new roll file: {fresh * 1000:.1f} ms (user "
              f"{fresh_user * 1000:.1f} ms, system {fresh_system * 1000:.1f} ms), "
              f"ratio {fresh / wc:.1f}")

        crlf_size = os.path.getsize(os.path.join(folder, "crlf.txt"))
        wc_crlf = best(["wc", "-l", "crlf.txt"], folder, options.runs)
        tool_crlf = best([program, "crlf.txt"], folder, options.runs)
        print(f"CR LF score, {crlf_size / 1e6:.1f} MB: wc -l {wc_crlf * 1000:.1f} ms, "
              f"vok_compiler {tool_crlf * 1000:.1f} ms, ratio {tool_crlf / wc_crlf:.1f}")
        # The scores above repeat ten blocks of 1,000 lines, whose lengths a
        # processor's branch predictor comes to know; a score's own lines do
        # not repeat so. The same instructions, with a line's end mispredicted.
        write_score(os.path.join(folder, "new_blocks.txt"), options.lines, repeating=False)
        new_size = os.path.getsize(os.path.join(folder, "new_blocks.txt"))
        wc_new = best(["wc", "-l", "new_blocks.txt"], folder, options.runs)
        tool_new, new_user, new_system = best_times([program, "new_blocks.txt"], folder,
                                                     options.runs)
        print(f"score of blocks that never repeat, {new_size / 1e6:.1f} MB: wc -l "
              f"{wc_new * 1000:.1f} ms, vok_compiler {tool_new * 1000:.1f} ms (user "
              f"{new_user * 1000:.1f} ms, system {new_system * 1000:.1f} ms), "
              f"ratio {tool_new / wc_new:.1f}")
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
            language_server_figures(vok, folder, options.runs)
            check_and_import_figures(program, vok, folder, options.runs,
                                     options.counted_lines or 400_000)
            print(f"vok midi     {midi * 1000:8.1f} ms for {midi_size / 1e6:.1f} MB of MIDI; "
                  f"vok import {importing * 1000:.1f} ms on it, peak memory {peak} KiB")

        full = peak_memory(program, "score.txt", folder)
        small = peak_memory(program, "small.txt", folder)
        print(f"peak memory: {full} KiB on the full score, {small} KiB on one ten times "
              f"smaller (difference {full - small} KiB)")


if __name__ == "__main__":
    main()
