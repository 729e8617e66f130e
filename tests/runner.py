"""Runs vok_compiler as a user does: in a fresh folder holding the score
files, with the arguments and standard input given, and collects what it
printed, its exit status and every file the folder holds afterwards.

The program is the native build, or a Windows build run under Wine
(--wine); on Windows the roll file and the console end their lines in CR LF.
"""

import argparse
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

BANNER = "vok_compiler version 1.1, Copyright (C) 2026 the vok_compiler developers\n"
COMPLETE = "Complete. Hit CR to exit.\n"
HIT_CR = "Hit CR to exit\n"


class Program:
    def __init__(self, path, wine=False):
        self.path = os.path.abspath(path)
        self.wine = wine
        self.platform = "windows" if wine else "linux"
        self.newline = b"\r\n" if wine else b"\n"

    def command(self, args):
        if self.wine:
            return [wine_loader(), self.path] + list(args)
        return [self.path] + list(args)

    def environment(self):
        """The environment of a run: under Wine quiet, and with a UTF-8 locale,
        by which Wine maps file names between Windows and Linux."""
        env = dict(os.environ)
        if self.wine:
            env.setdefault("WINEDEBUG", "-all")
            env["LC_ALL"] = "C.UTF-8"
        return env

    def text(self, lines):
        """The bytes of a text file or console output of these lines."""
        return b"".join(line_bytes(line) + self.newline for line in lines)

    def console(self, text):
        if isinstance(text, str):
            text = text.encode("latin-1")
        return text.replace(b"\n", self.newline)


def wine_loader():
    """Wine's loader: $WINE, or `wine` on the path, or Debian's wine64 package's."""
    for candidate in (os.environ.get("WINE"), shutil.which("wine"), shutil.which("wine64"),
                      "/usr/lib/wine/wine64"):
        if candidate and os.path.exists(candidate):
            return candidate
    sys.exit("Wine not found: install it or set WINE")


def line_bytes(line):
    return line if isinstance(line, bytes) else line.encode("latin-1")


def lay_out(folder, files):
    """Creates the files of a case: bytes or text, or ("dir",),
    ("symlink", target) and ("hardlink", target)."""
    for name, content in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(content, tuple):
            kind = content[0]
            if kind == "dir":
                os.makedirs(path, exist_ok=True)
            elif kind == "symlink":
                os.symlink(content[1], path)
            elif kind == "hardlink":
                os.link(os.path.join(folder, content[1]), path)
            else:
                raise ValueError(kind)
        else:
            with open(path, "wb") as f:
                f.write(line_bytes(content))


def snapshot(folder):
    """Every regular file below |folder|, by relative name, with its bytes;
    folders and links are listed as such."""
    found = {}
    for root, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[rel] = ("symlink", os.readlink(path))
            elif os.path.isdir(path):
                found[rel] = ("dir",)
            else:
                with open(path, "rb") as f:
                    found[rel] = f.read()
    return found


# Now and then, on a busy machine, Wine fails to start a program: it ends with
# a failing status before the program's first instruction, printing nothing
# (WINEDEBUG=-all silences Wine's own message) and touching no file. Neither
# program fails that way (vok_compiler prints its banner before anything
# else), so such a run is tried again, at most this many times more; a program
# that really fails so fails every time and is reported as it is.
WINE_RETRIES = 2


def wine_did_not_start(program, out, err, status, before, after):
    return (program.wine and status != 0 and not out and not err and before == after)


def note_wine_retry(path, args, status):
    print(f"note: Wine ended {os.path.basename(path)} {' '.join(args)} with status"
          f" {status} before it printed anything; running it again", file=sys.stderr)


def run(program, files, args, stdin=b"\n", timeout=60, stdout_to=None, merged=False):
    """Returns (stdout, stderr, status, files before, files after). With
    |stdout_to|, standard output goes to that file and reads as empty; with
    |merged|, standard error goes where standard output goes."""
    for _ in range(WINE_RETRIES):
        got = run_once(program, files, args, stdin, timeout, stdout_to, merged)
        if not wine_did_not_start(program, *got):
            return got
        note_wine_retry(program.path, args, got[2])
    return run_once(program, files, args, stdin, timeout, stdout_to, merged)


def run_once(program, files, args, stdin, timeout, stdout_to, merged):
    folder = tempfile.mkdtemp(prefix="vok_e2e_")
    try:
        lay_out(folder, files)
        before = snapshot(folder)
        env = program.environment()
        with open(stdout_to or os.devnull, "wb") as out:
            done = subprocess.run(
                program.command(args), cwd=folder, input=stdin,
                stdout=out if stdout_to else subprocess.PIPE,
                stderr=subprocess.STDOUT if merged else subprocess.PIPE,
                timeout=timeout, env=env)
        return done.stdout or b"", done.stderr or b"", done.returncode, before, snapshot(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_waiting(program, files, args, expected_out, expected_err, stdout_to=None, settle=0.5,
                deadline=60):
    """Runs with standard input an open pipe and returns (problems, stdout,
    stderr, status, files while it waits). Once the run has printed all it is
    expected to print, it must still be running: it is given |settle| seconds
    to end by itself, which a run that waits never does; the files are taken
    then, and a line feed written into the pipe must end it."""
    laid_out = tempfile.mkdtemp(prefix="vok_wait_files_")
    try:
        lay_out(laid_out, files)
        before = snapshot(laid_out)
    finally:
        shutil.rmtree(laid_out, ignore_errors=True)
    for _ in range(WINE_RETRIES):
        got = run_waiting_once(program, files, args, expected_out, expected_err, stdout_to,
                               settle, deadline)
        _, out, err, status, waiting = got
        if not wine_did_not_start(program, out, err, status, before, waiting):
            return got
        note_wine_retry(program.path, args, status)
    return run_waiting_once(program, files, args, expected_out, expected_err, stdout_to, settle,
                            deadline)


def run_waiting_once(program, files, args, expected_out, expected_err, stdout_to, settle,
                     deadline):
    folder = tempfile.mkdtemp(prefix="vok_wait_")
    streams = tempfile.mkdtemp(prefix="vok_wait_streams_")
    problems = []
    try:
        lay_out(folder, files)
        env = program.environment()
        out_path = stdout_to or os.path.join(streams, "stdout")
        err_path = os.path.join(streams, "stderr")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            child = subprocess.Popen(program.command(args), cwd=folder, stdin=subprocess.PIPE,
                                     stdout=out, stderr=err, env=env)
        try:
            def printed():
                got_out = b"" if stdout_to else read_file(out_path)
                return got_out, read_file(err_path)
            wanted = (b"" if stdout_to else program.console(expected_out),
                      program.console(expected_err))
            start = time.monotonic()
            while printed() != wanted and child.poll() is None:
                if time.monotonic() - start > deadline:
                    problems.append(f"still printing after {deadline} s: {printed()!r}")
                    break
                time.sleep(0.01)
            if child.poll() is not None:
                problems.append("ended before Enter was pressed")
            else:
                try:
                    child.wait(timeout=settle)
                    problems.append("ended without waiting for Enter")
                except subprocess.TimeoutExpired:
                    pass
            waiting = snapshot(folder)
            try:
                child.stdin.write(b"\n")
                child.stdin.close()
            except BrokenPipeError:
                pass
            status = child.wait(timeout=deadline)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        got_out, got_err = printed()
        return problems, got_out, got_err, status, waiting
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(streams, ignore_errors=True)


class Scratch:
    """A fresh folder for a case, removed when the case is done (as a context
    manager) or when the suite ends: its files, and runs of programs in it."""

    def __init__(self, prefix="vok_case_"):
        self.path = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.path, 0o755)
        atexit.register(self.remove)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.remove()

    def remove(self):
        for root, dirs, _ in os.walk(self.path):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)

    def put(self, name, data, mode=None):
        path = os.path.join(self.path, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(path, mode)
        return path

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def run(self, command, stdin=b"\n", env=None, user=None, timeout=120):
        """(stdout, stderr, status) of |command| run in the folder; with
        |user|, as that user id (through setpriv)."""
        if user is not None:
            command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + command
        done = subprocess.run(command, cwd=self.path, input=stdin, capture_output=True,
                              timeout=timeout, env=env)
        return done.stdout, done.stderr, done.returncode


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True, help="the vok_compiler to run")
    parser.add_argument("--wine", action="store_true", help="run a Windows build under Wine")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("rest", nargs="*")
    return parser


def console_problems(program, got, expected_stdout, expected_stderr, expected_status):
    """What differs in the console output and exit status of a run; the
    expected texts are written with "\n" line ends."""
    out, err, status = got
    problems = []
    if out != program.console(expected_stdout):
        problems.append(f"stdout {out!r}, expected {program.console(expected_stdout)!r}")
    if err != program.console(expected_stderr):
        problems.append(f"stderr {err!r}, expected {program.console(expected_stderr)!r}")
    if status != expected_status:
        problems.append(f"exit status {status}, expected {expected_status}")
    return problems


def require(tally, what, present, missing):
    """Records |what| as failed when a tool it needs is not |present|: in CI,
    where everything must be tried; elsewhere it is said and left out. Returns
    whether the tool is there."""
    if present:
        return True
    if os.environ.get("CI"):
        tally.record(what, [f"{missing} is not installed"])
    else:
        print(f"{tally.suite}: {missing} is not installed, so {what} is not tried")
    return False


class Tally:
    """Counts the checks and prints each failed one with its problems."""

    def __init__(self, suite, verbose=False):
        self.suite = suite
        self.passed = self.failed = 0
        self.verbose = verbose

    def record(self, name, problems):
        if problems:
            self.failed += 1
            print(f"FAIL {name}")
            for p in problems:
                print(f"    {p}")
        else:
            self.passed += 1
            if self.verbose:
                print(f"ok   {name}")

    def finish(self):
        print(f"{self.suite}: {self.passed} passed, {self.failed} failed")
        sys.exit(1 if self.failed else 0)
