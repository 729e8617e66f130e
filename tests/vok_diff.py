"""vok diff and rolls under version control: two rolls, two scores or one of
each compared row by row (the rows that differ, the notes added and removed,
the bar from the score's remarks, --stat, the exit status 0, 1 or 2), and
real git with the guide's two lines, showing a roll's change as notes.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

A = b"Tune\nC-2\tbar 1\nE-2\nG-2\tbar 2\nC-3\nEND\n"
B = b"Tune\nC-2\nF-2\nG-2C-3\nC-3\nD-3\nEND\n"


def Folder():
    return runner.Scratch("vok_diff_")


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: {got!r:.600}\n    expected {wanted!r:.600}")


def diff_cases(vok, compiler, tally):
    changes = (b"row 2 (bar 1): E-2 -> F-2: -E-2 +F-2\n"
               b"row 3 (bar 2): G-2 -> G-2C-3: +C-3\n"
               b"row 5 (bar 2): only in b: D-3\n")
    cases = [
        ("two scores", ["a.txt", "b.txt"], 1, changes.replace(b"only in b", b"only in b.txt")),
        ("a score and a roll", ["a.txt", "b.vok"], 1, changes.replace(b"only in b", b"only in b.vok")),
        ("two rolls: no bars to name", ["a.vok", "b.vok"], 1,
         b"row 2: E-2 -> F-2: -E-2 +F-2\nrow 3: G-2 -> G-2C-3: +C-3\nrow 5: only in b.vok: D-3\n"),
        ("the other way round", ["b.vok", "a.vok"], 1,
         b"row 2: F-2 -> E-2: +E-2 -F-2\nrow 3: G-2C-3 -> G-2: -C-3\nrow 5: only in b.vok: D-3\n"),
        ("a score and its own roll", ["a.txt", "a.vok"], 0, b""),
        ("--stat", ["--stat", "a.txt", "b.txt"], 1,
         b"a.txt and b.txt: 3 rows differ (2 changed, 0 only in a.txt, 1 only in b.txt), "
         b"3 notes added, 1 removed\n"),
        ("--stat, the same", ["--stat", "a.vok", "a.txt"], 0, b"a.vok and a.txt: the same 4 rows\n"),
        ("another header", ["a.vok", "c.vok"], 1, b"header: 'Tune' -> 'Other'\n"),
        ("--stat, one row and one note", ["--stat", "a.txt", "d.txt"], 1,
         b"a.txt and d.txt: 1 row differs (1 changed, 0 only in a.txt, 0 only in d.txt), "
         b"1 note added, 0 removed\n"),
        ("--stat, the same single row", ["--stat", "e.txt", "e.txt"], 0,
         b"e.txt and e.txt: the same 1 row\n"),
    ]
    for what, args, status_wanted, out_wanted in cases:
        with Folder() as f:
            f.put("a.txt", A)
            f.put("b.txt", B)
            f.put("c.txt", A.replace(b"Tune", b"Other"))
            f.put("d.txt", A.replace(b"C-3\n", b"C-3D-3\n"))
            f.put("e.txt", b"One\nC-2\nEND\n")
            for name in ("a.txt", "b.txt", "c.txt"):
                f.run([compiler, name])
            out, err, status = f.run([vok, "diff"] + args)
            problems = []
            expect(problems, "stdout", out, out_wanted)
            expect(problems, "stderr", err, b"")
            expect(problems, "status", status, status_wanted)
            tally.record(f"diff: {what}", problems)
    trouble = [
        ("a missing file", ["a.txt", "none.vok"], b"vok: none.vok: cannot be opened: No such file or directory\n"),
        ("a damaged roll", ["a.txt", "d.vok"],
         b"d.vok:4: error: a row has 5 characters, this line 3: 'A@@'\n"
         b"vok: d.vok: damaged, not compared\n"),
        ("a score with errors", ["a.txt", "e.txt"],
         b"vok: e.txt: a score with errors, not compared ('vok check' shows them)\n"),
    ]
    for what, args, err_wanted in trouble:
        with Folder() as f:
            f.put("a.txt", A)
            f.put("d.vok", b"VOK,1.1\nT\n@@@@@\nA@@\nEND\n")
            f.put("e.txt", b"T\nH-2\nEND\n")
            out, err, status = f.run([vok, "diff"] + args)
            problems = []
            expect(problems, "status", status, 2)
            expect(problems, "stderr", err, err_wanted)
            expect(problems, "stdout", out, b"")
            tally.record(f"diff: trouble: {what}", problems)
    # A line of 998 characters and more is two rows, as the roll has them,
    # and the bars after it fall on their own rows.
    with Folder() as f:
        f.put("long.txt", b"Tune\nC-2\tbar 1 " + b"x" * 988 + b"\nE-2\tbar 2\nG-2\nEND\n")
        f.put("b.txt", b"Tune\nC-2\nF-2\nE-2\nD-2\nEND\n")
        out, err, status = f.run([vok, "diff", "long.txt", "b.txt"])
        problems = []
        expect(problems, "stdout", out,
               b"row 2 (bar 1): (empty) -> F-2: +F-2\nrow 4 (bar 2): G-2 -> D-2: +D-2 -G-2\n")
        expect(problems, "stderr and status", (err, status), (b"", 1))
        tally.record("diff: the bars after a line of 998 characters", problems)
    with Folder() as f:
        f.put("a.txt", A)
        f.put("b.txt", B)
        out, _, _ = f.run([vok, "diff", "--color=always", "a.txt", "b.txt"])
        problems = []
        expect(problems, "the first row", out.split(b"\n")[0],
               b"row 2 (bar 1): E-2 -> F-2: \x1b[31m-E-2\x1b[0m \x1b[32m+F-2\x1b[0m")
        tally.record("diff: colour when asked", problems)


def git_cases(vok, compiler, tally):
    if not runner.require(tally, "git diff shows a roll's change as notes", shutil.which("git"), "git"):
        return
    with Folder() as f:
        env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", HOME=f.path, GIT_AUTHOR_NAME="t",
                   GIT_AUTHOR_EMAIL="t@example.org", GIT_COMMITTER_NAME="t",
                   GIT_COMMITTER_EMAIL="t@example.org")
        git = ["git", "-c", "init.defaultBranch=main"]
        f.run(git + ["init", "-q"], env=env)
        # The guide's two lines.
        f.put(".gitattributes", b"*.vok diff=vok\n")
        f.run(["git", "config", "diff.vok.textconv", f"{vok} score"], env=env)
        f.put("song.txt", A)
        f.run([compiler, "song.txt"])
        f.run(git + ["add", ".gitattributes", "song.vok"], env=env)
        f.run(git + ["commit", "-q", "-m", "first"], env=env)
        f.put("song.txt", B)
        f.run([compiler, "song.txt"])
        out, err, status = f.run(["git", "diff", "--no-color", "-U0", "song.vok"], env=env)
        problems = []
        expect(problems, "status", status, 0)
        body = [line for line in out.decode().splitlines()
                if line[:1] in "+-" and not line.startswith(("+++", "---"))]
        expect(problems, "the changed lines", body,
               ["-E-2", "-G-2", "+F-2", "+G-2C-3", "+D-3"])
        tally.record("git diff shows a roll's change as notes", problems)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("vok_diff", options.verbose)
    vok = os.path.abspath(options.vok)
    compiler = os.path.abspath(options.program)
    diff_cases(vok, compiler, tally)
    git_cases(vok, compiler, tally)
    tally.finish()


if __name__ == "__main__":
    main()
