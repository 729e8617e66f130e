"""Every command line of every shell block (```sh) in README.md and docs/*.md
is run by a test: the simple ones here, as written, in a scratch folder with
the built programs (`vok`, `vok_compiler`, `build/vok` and
`build/vok_compiler` are the programs under test), each block's lines in
order; the rest are named in RUN_ELSEWHERE with the script that runs them,
which must hold the words given. A command line in neither fails, and so does
an entry of RUN_ELSEWHERE that the docs no longer show.

Each command run here must succeed; a line whose remark ends in "below" must
print exactly the next ```text block of its file, and one whose remark says
"nothing printed" must print nothing. A synopsis line (with
placeholders such as SCORE and [OPTIONS]) is run with its options left out
and its placeholders filled in, each in a folder of its own.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# The build that the test suite itself stands on: the Quick start's build
# step, after which the rest of its line is what is run or named below.
BUILD = "cmake -S . -B build && cmake --build build -j && "

# command line as shown (remark left out) -> (the script that runs it, words it holds)
RUN_ELSEWHERE = {
    "ctest --test-dir build -j 8 --output-on-failure":
        (".ci/run", "ctest --test-dir build -j 8 --output-on-failure"),
    # Any packages: each must be one that CI installs (packages_problems).
    "sudo apt-get install": (".ci/run", "apt-get install"),
    "echo '*.vok diff=vok' >> .gitattributes": ("tests/vok_diff.py", "*.vok diff=vok"),
    'git config diff.vok.textconv "vok score"': ("tests/vok_diff.py", '"diff.vok.textconv"'),
    "vok import --list song.mxl": ("tests/musicxml_import.py", "## From a notation program"),
    "vok import song.mxl": ("tests/musicxml_import.py", "## From a notation program"),
    "vok import song.musicxml --part 1 --voice 1 --no-repeats":
        ("tests/musicxml_import.py", "## From a notation program"),
    "vok import song.mxl --grace -o graces.txt": ("tests/musicxml_import.py", "## From a notation program"),
    "web/build && python3 -m http.server -d web/dist": ("checks/web", "\nweb/build\n"),
    "sudo cmake --install build": ("checks/packages", "cmake --install"),
    "man vok_compiler": ("checks/packages", "man --warnings -l"),
    "cmake -S . -B build-deb -DVOK_LTO=ON -DBUILD_TESTING=OFF && cmake --build build-deb -j --target package":
        ("checks/packages", "--target package"),
    "cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVOK_LTO=ON "
    "-DBUILD_TESTING=OFF && cmake --build build-windows -j --target package":
        ("checks/packages", "--target package"),
    "cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DBUILD_TESTING=OFF "
    "&& cmake --build build-windows":
        ("checks/windows", "cmake/mingw-w64-x86_64.cmake"),
    "python3 tests/generated_scores.py --program build/vok_compiler --seed 7 --count 5000":
        ("tests/CMakeLists.txt", "foreach(script end_to_end generated_scores)"),
    "python3 bench/benchmark.py --program build/vok_compiler --vok build/vok":
        (".ci/run", "python3 bench/benchmark.py --program build/vok_compiler"),
    # The page's figures are timings, which no test takes; its build is the
    # web_page test's.
    "cmake --build build --target page && node bench/page.mjs --page build/web":
        ("tests/web_page.sh", "--target page"),
}

# A synopsis line's placeholders, longest first, and what fills them in.
PLACEHOLDERS = [("ROLL|SCORE...", "song.vok"), ("ROLL|SCORE", "song.txt"), ("SCORE...", "song.txt"),
                ("SCORE", "song.txt"), ("SONG.mid", "song.mid"), ("SONG.musicxml", "song.musicxml")]

MUSICXML = b"""<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><work><work-title>Song</work-title></work>
<part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice></note>
<note><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration><voice>1</voice></note>
<note><pitch><step>G</step><octave>4</octave></pitch><duration>2</duration><voice>1</voice></note>
</measure></part></score-partwise>
"""


def doc_files():
    docs = os.path.join(TOP, "docs")
    return ["README.md"] + sorted(os.path.join("docs", name) for name in os.listdir(docs)
                                  if name.endswith(".md"))


def blocks(text):
    """The shell blocks of a Markdown text: (the text after the block, the
    block's command lines, each with its remark or None)."""
    found = []
    for match in re.finditer(r"^```sh\n(.*?)^```\n", text, re.M | re.S):
        lines = []
        for line in match.group(1).replace("\\\n", " ").splitlines():
            command, _, remark = line.partition("  #")
            command = " ".join(command.split())
            if command:
                lines.append((command, remark.strip() or None))
        found.append((text[match.end():], lines))
    return found


def next_text_block(after):
    match = re.search(r"^```text\n(.*?)^```\n", after, re.M | re.S)
    return match.group(1).encode() if match else None


def is_synopsis(command):
    return "[" in command or any(word in command.split() for word, _ in PLACEHOLDERS) or \
        any(word.endswith("...") for word in command.split())


def filled_in(command):
    while re.search(r"\[[^\[\]]*\]", command):
        command = re.sub(r"\s*\[[^\[\]]*\]", "", command)
    words = command.split()
    for k, word in enumerate(words):
        for placeholder, value in PLACEHOLDERS:
            if word == placeholder:
                words[k] = value
                break
    return " ".join(words)


class Scratch(runner.Scratch):
    """A scratch folder holding the example score as examples/ and as
    song.txt, its roll, a MIDI file, MusicXML and a strip's profile, with
    the programs under test on the path and in build/."""

    def __init__(self, vok, compiler, left_out):
        super().__init__("vok_docs_")
        self.path_dir = os.path.join(self.path, ".programs")
        os.makedirs(self.path_dir)
        os.makedirs(os.path.join(self.path, "build"))
        os.makedirs(os.path.join(self.path, "examples"))
        for name, program in (("vok", vok), ("vok_compiler", compiler)):
            os.symlink(program, os.path.join(self.path_dir, name))
            os.symlink(program, os.path.join(self.path, "build", name))
        example = runner.read_file(os.path.join(TOP, "examples", "ode_to_joy.txt"))
        self.put("examples/ode_to_joy.txt", example)
        self.put("examples/ode_to_joy.vok", runner.read_file(os.path.join(TOP, "examples", "ode_to_joy.vok")))
        self.put("song.musicxml", MUSICXML)
        self.put("my-strip.json", b'{"width": 72, "lane_pitch": 2.1}\n')
        self.put("song.txt", example)
        subprocess.run([vok, "compile", "song.txt", "-q"], cwd=self.path, check=True)
        subprocess.run([vok, "midi", "song.vok", "-q"], cwd=self.path, check=True)
        for name in left_out:
            os.remove(os.path.join(self.path, name))

    def shell(self, command):
        env = dict(os.environ, PATH=self.path_dir + os.pathsep + os.environ.get("PATH", ""))
        done = subprocess.run(["bash", "-c", command], cwd=self.path, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        return done.stdout, done.stderr, done.returncode


def elsewhere_problems(command):
    script, words = RUN_ELSEWHERE[command]
    path = os.path.join(TOP, script)
    if not os.path.isfile(path):
        return [f"{command}: {script} does not exist"]
    if words not in runner.read_file(path).decode():
        return [f"{command}: {script} does not hold {words!r}"]
    return []


def left_out(commands):
    """The seeded files that these commands write where no -o names another
    file: a song imported is song.txt (and its roll song.vok), a roll's MIDI
    file song.mid."""
    names = set()
    for command in commands:
        if re.search(r"\bvok import\b(?!.*\s-o\s)", command):
            names |= {"song.txt", "song.vok"}
        if re.search(r"\bvok midi\b(?!.*\s-o\s)", command):
            names.add("song.mid")
    return sorted(names)


def run_here(vok, compiler, lines, after):
    """Runs a block's lines in order in one folder, or each synopsis line in
    a folder of its own."""
    problems = []
    block_left_out = left_out([command for command, _ in lines])
    f = None
    for command, remark in lines:
        shown = command
        if command.startswith(BUILD):
            command = command[len(BUILD):]
        if is_synopsis(command):
            command = filled_in(command)
            f = Scratch(vok, compiler, left_out([command]))
        elif f is None:
            f = Scratch(vok, compiler, block_left_out)
        out, err, status = f.shell(command)
        if status != 0:
            problems.append(f"{shown}: as `{command}`, exit {status}: {err[-300:]!r}")
        if remark and "nothing printed" in remark and (out or err):
            problems.append(f"{shown}: printed {(out + err)[:300]!r}, the doc says nothing")
        if remark and remark.endswith("below"):
            expected = next_text_block(after)
            if out != expected:
                problems.append(f"{shown}: printed {out!r}, the doc shows {expected!r}")
        if is_synopsis(shown):
            f.remove()
            f = None
    if f:
        f.remove()
    return problems


def packages_problems():
    """Every package of README's apt-get line is one that CI installs."""
    readme = runner.read_file(os.path.join(TOP, "README.md")).decode()
    line = next(c for _, ls in blocks(readme) for c, _ in ls if c.startswith("sudo apt-get install "))
    ci = runner.read_file(os.path.join(TOP, ".ci", "run")).decode()
    listed = set(re.search(r"packages=\((.*?)\)", ci, re.S).group(1).split())
    missing = [p for p in line.split()[3:] if p not in listed]
    return [f"CI does not install {missing}"] if missing else []


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--vok", required=True)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    vok, compiler = os.path.abspath(args.vok), os.path.abspath(args.program)
    tally = runner.Tally("docs_commands", args.verbose)
    if not shutil.which("bash"):
        sys.exit("bash is needed")
    shown = set()
    for name in doc_files():
        text = runner.read_file(os.path.join(TOP, name)).decode()
        for k, (after, lines) in enumerate(blocks(text)):
            here = []
            problems = []
            for command, remark in lines:
                if command.startswith("sudo apt-get install "):
                    command = "sudo apt-get install"
                shown.add(command)
                if command in RUN_ELSEWHERE:
                    problems += elsewhere_problems(command)
                elif command.startswith(BUILD) and command[len(BUILD):] in RUN_ELSEWHERE:
                    problems += elsewhere_problems(command[len(BUILD):])
                    shown.add(command[len(BUILD):])
                elif re.match(r"(build/)?vok(_compiler)?\s", command) or command.startswith(BUILD):
                    here.append((command, remark))
                else:
                    problems.append(f"{command}: neither run here nor named in RUN_ELSEWHERE")
            if here:
                problems += run_here(vok, compiler, here, after)
            first = lines[0][0] if lines else "(empty)"
            tally.record(f"{name}, block {k + 1} ({first[:50]})", problems)
    stale = sorted(set(RUN_ELSEWHERE) - shown)
    tally.record("RUN_ELSEWHERE names only commands the docs show", [f"not shown: {c}" for c in stale])
    tally.record("README's packages are those CI installs", packages_problems())
    tally.finish()


if __name__ == "__main__":
    main()
