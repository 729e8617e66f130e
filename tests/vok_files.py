"""vok and the user's files: every command run on Linux as a user and as an
attacker would run it, in a fresh folder, and every file of the folder held
byte for byte (and by kind, permissions and links) before and after.

- no command writes onto a file it reads, by its own name or through a link;
- score, import, midi, print and cut replace nothing without --force;
  compile and svg replace only their own kind of output (and an empty file)
  without it; each says what it wrote;
- a symbolic link is followed, permissions and hard links are kept, a device
  or a FIFO is written into and stays what it was, a read-only folder with a
  writable file gets the file written in place, a long name is no trouble,
  and a signal in the middle of a write leaves no temporary file;
- a pipe, /dev/stdin and - give what the file gives;
- one exit status for each kind of outcome, in every command;
- options and files in any order, --, unknown commands, help;
- text from files shown escaped.
"""

import hashlib
import os
import random
import signal
import stat
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

GOOD = b"Tune\nC-2E-2\nTRANSPOSE,12\nC-2\nEND\n"
GOOD_ROLL = b"VOK,1.1\nTune\n@@@@@\nAD@@@\n@@A@@\nEND\n"
GOOD_SCORE = b"Tune\nC-2E-2\nC-3\nEND\n"


def midi_file(name=b"Song", notes=((0, 48), (96, 52)), division=96):
    """A format 0 file: a track name, then each (tick, key) as a note of one
    beat on channel 1."""
    events = b"\x00\xff\x03" + bytes([len(name)]) + name
    timeline = []
    for tick, key in notes:
        timeline.append((tick, bytes([0x90, key, 100])))
        timeline.append((tick + division, bytes([0x80, key, 0])))
    timeline.sort(key=lambda e: (e[0], e[1][0] != 0x80))
    last = 0
    for tick, data in timeline:
        events += bytes([tick - last]) if tick - last < 128 else bytes(
            [0x80 | ((tick - last) >> 7), (tick - last) & 0x7F])
        events += data
        last = tick
    events += b"\x00\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, division) +
            b"MTrk" + struct.pack(">I", len(events)) + events)


SONG = midi_file()


class Folder(runner.Scratch):
    """A fresh folder for a case, and the runs of vok in it."""

    def __init__(self, vok):
        super().__init__("vok_files_")
        self.vok = vok

    def run(self, args, stdin=b"", user=None, **kw):
        return super().run([self.vok] + args, stdin=stdin, user=user, **kw)

    def listing(self):
        """Every name below the folder with what it is: the bytes' digest, a
        link's target, or the kind of a special file."""
        found = {}
        for root, dirs, names in os.walk(self.path):
            for n in dirs + names:
                p = os.path.join(root, n)
                rel = os.path.relpath(p, self.path)
                info = os.lstat(p)
                if stat.S_ISLNK(info.st_mode):
                    found[rel] = ("link", os.readlink(p))
                elif stat.S_ISDIR(info.st_mode):
                    found[rel] = ("dir",)
                elif stat.S_ISREG(info.st_mode):
                    found[rel] = ("file", hashlib.sha256(self.read(rel)).hexdigest(),
                                  stat.S_IMODE(info.st_mode))
                else:
                    found[rel] = ("special", stat.S_IFMT(info.st_mode))
        return found


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: {got!r:.400}, expected {wanted!r:.400}")


def unchanged_but(problems, before, after, *names):
    """Every file but |names| is as it was, and no file has appeared."""
    for name in sorted(set(before) | set(after)):
        if name not in names and before.get(name) != after.get(name):
            problems.append(f"{name}: {after.get(name)!r}, was {before.get(name)!r}")


# Commands that write a file, with the file they read and the file they write
# by default.
WRITERS = [
    ("compile", "song.txt", GOOD, "song.vok", GOOD_ROLL),
    ("svg", "song.vok", GOOD_ROLL, "song.svg", None),
    ("score", "song.vok", GOOD_ROLL, "song.txt", GOOD_SCORE),
    ("import", "song.mid", SONG, "song.txt", None),
    ("midi", "song.vok", GOOD_ROLL, "song.mid", None),
    # The commands that read a roll, given a score.
    ("svg", "song.txt", GOOD, "song.svg", None),
    ("score", "song.txt", GOOD, "plain.txt", GOOD_SCORE),
    ("midi", "song.txt", GOOD, "song.mid", None),
    ("print", "song.txt", GOOD, "song.pdf", None),
]


def case_never_onto_input(vok, tally):
    for command, source, data, _, _ in WRITERS:
        for how in ("by name", "by symbolic link", "by hard link"):
            f = Folder(vok)
            f.put(source, data)
            target = source
            if how == "by symbolic link":
                os.symlink(source, os.path.join(f.path, "link"))
                target = "link"
            elif how == "by hard link":
                os.link(os.path.join(f.path, source), os.path.join(f.path, "hard"))
                target = "hard"
            before = f.listing()
            _, err, status = f.run([command, source, "-o", target, "--force"]
                                   if command not in ("compile", "svg")
                                   else [command, source, "-o", target])
            problems = []
            expect(problems, "status", status, 1)
            expect(problems, "stderr", err,
                   f"vok: {target}: it is the file being read, and is never written onto\n".encode())
            unchanged_but(problems, before, f.listing())
            tally.record(f"{command} {source}: never writes onto its input, {how}", problems)


# A file of each command's own kind of output, which it replaces without
# --force; any other command's output is a user's file to it.
OWN_OUTPUT = {
    "compile": b"VOK,1.1\nOld\n@@@@@\nEND\n",
    "svg": b'<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" '
           b'width="544" height="104" viewBox="0 0 544 104" data-rows="0" data-first-row="1">\n'
           b"</svg>\n",
}


def old_output(command):
    return OWN_OUTPUT.get(command, b"old\n")


# What each command says of an existing file that it replaces only with --force.
NOT_OWN = {
    "compile": "it exists already and is not a roll file (--force replaces it)",
    "svg": "it exists already and is not a picture of vok's (--force replaces it)",
}


def case_replace_rule(vok, tally):
    """No command replaces the user's own file without --force; with it,
    each does, and says what it wrote unless --quiet."""
    for command, source, data, output, expected in WRITERS:
        f = Folder(vok)
        f.put(source, data)
        f.put(output, b"the user's own file\n")
        before = f.listing()
        args = [command, source] + (["-o", output] if command == "score" else [])
        _, err, status = f.run(args)
        problems = []
        expect(problems, "status", status, 1)
        refusal = NOT_OWN.get(command, "it exists already (--force replaces it)")
        expect(problems, "stderr", err, f"vok: {output}: {refusal}\n".encode())
        unchanged_but(problems, before, f.listing())
        _, err, status = f.run(args + ["--force"])
        expect(problems, "status with --force", status, 0)
        if command != "import":  # which says what it read and wrote instead
            expect(problems, "stderr with --force", err, f"vok: wrote {output}\n".encode())
        if expected is not None:
            expect(problems, output, f.read(output), expected)
        if f.read(output) == b"the user's own file\n":
            problems.append("--force did not replace the file")
        f.put(output, b"the user's own file\n")
        _, err, status = f.run(args + ["--force", "--quiet"])
        expect(problems, "status with --force --quiet", status, 0)
        expect(problems, "stderr with --force --quiet", err, b"")
        tally.record(f"{command} {source}: the rule for an existing {output}", problems)


def case_own_kind(vok, tally):
    """compile replaces a roll file and svg a picture it drew, without
    --force, as well as an empty file; nothing else that merely looks like
    one."""
    f = Folder(vok)
    f.put("other.txt", b"Other\nG-1\nEND\n")
    f.run(["svg", "other.txt", "-o", "picture.svg"])
    f.run(["cut", "other.txt", "-o", "cut.svg"])
    picture = f.read("picture.svg")
    opening, _, rest = picture.partition(b"\n")
    element = rest.split(b"\n")[0]
    cases = [
        ("compile", b"VOK,1.1\nOld\n@@@@@\nEND\n", True, "a finished roll"),
        ("compile", b"VOK,1.1\r\nOld\r\n@@@@@\r\nEND\r\n", True, "a roll in CR LF"),
        ("compile", b"VOK,1.1\nOld\n@@@@@\n", True, "an unfinished roll"),
        ("compile", b"VOK,2.0\nOld\nEND\n", True, "a roll of another version"),
        ("compile", b"VOK,", True, "the tag alone"),
        ("compile", b"", True, "an empty file"),
        ("compile", b"VOK", False, "the tag less its comma"),
        ("compile", b"vok,1.1\nOld\nEND\n", False, "a tag in lower case"),
        ("compile", b" VOK,1.1\nOld\nEND\n", False, "a tag after a blank"),
        ("compile", b"Tune\nC-2\nEND\n", False, "a score"),
        ("compile", picture, False, "a picture"),
        ("svg", picture, True, "a picture of vok svg"),
        ("svg", opening + b"\n" + element, True, "a picture's first two lines"),
        ("svg", b"", True, "an empty file"),
        ("svg", opening + b"\n" + element.replace(b" data-first-row=", b" data-first=") + b"\n",
         False, "a picture without its first row"),
        ("svg", opening + b"\n" + element.split(b" data-rows")[0]
         + b'>\n<g class="rows" data-first-row="1">\n', False, "the first row on a later line"),
        ("svg", picture.replace(b"UTF-8", b"utf-8", 1), False, "another declaration"),
        ("svg", f.read("cut.svg"), False, "the cutter's drawing"),
        ("svg", b"VOK,1.1\nOld\nEND\n", False, "a roll"),
    ]
    f.put("song.txt", GOOD)
    for command, existing, replaced, what in cases:
        output = "out.vok" if command == "compile" else "out.svg"
        f.put(output, existing)
        before = f.listing()
        _, err, status = f.run([command, "song.txt", "-o", output])
        problems = []
        if replaced:
            expect(problems, "status", status, 0)
            expect(problems, "stderr", err, f"vok: wrote {output}\n".encode())
            if command == "compile":
                expect(problems, output, f.read(output), GOOD_ROLL)
            elif f.read(output) == existing:
                problems.append("the picture was not replaced")
        else:
            expect(problems, "status", status, 1)
            expect(problems, "stderr", err, f"vok: {output}: {NOT_OWN[command]}\n".encode())
            unchanged_but(problems, before, f.listing())
        tally.record(f"{command} -o onto {what}: {'replaced' if replaced else 'refused'}",
                     problems)


def case_readme_recipe_twice(vok, tally):
    """MIDI to a score, a roll and back, as the guide does it, twice."""
    f = Folder(vok)
    f.put("song.mid", SONG)
    problems = []
    recipe = [["import", "song.mid"], ["compile", "song.txt"],
              ["midi", "song.vok", "-o", "song-roll.mid"]]
    for command in recipe:
        _, err, status = f.run(command)
        expect(problems, f"first {command[0]}", status, 0)
    first = f.listing()
    for command in recipe:
        f.run(command)
    expect(problems, "files after the second run", f.listing(), first)
    expect(problems, "the user's song.mid", f.read("song.mid"), SONG)
    tally.record("the guide's recipe run twice loses nothing", problems)


def case_links_and_permissions(vok, tally):
    for command, source, data, output, _ in WRITERS:
        force = [] if command in ("compile", "svg") else ["--force"]
        problems = []
        # A symbolic link: the file it points at is written, the link stays.
        f = Folder(vok)
        f.put(source, data)
        old = old_output(command)
        f.put("real/out", old, mode=0o600)
        os.symlink("real/out", os.path.join(f.path, output))
        _, err, status = f.run([command, source, "-o", output] + force)
        expect(problems, "status through a link", status, 0)
        expect(problems, "the link", os.readlink(os.path.join(f.path, output)), "real/out")
        if f.read("real/out") == old:
            problems.append("the file the link points at was not written")
        expect(problems, "its permissions",
               stat.S_IMODE(os.stat(os.path.join(f.path, "real/out")).st_mode), 0o600)
        # A hard link: both names see the new file.
        f = Folder(vok)
        f.put(source, data)
        f.put(output, old, mode=0o640)
        os.link(os.path.join(f.path, output), os.path.join(f.path, "other-name"))
        _, err, status = f.run([command, source, "-o", output] + force)
        expect(problems, "status with a hard link", status, 0)
        expect(problems, "the other name", f.read("other-name"), f.read(output))
        if f.read(output) == old:
            problems.append("the hard-linked file was not written")
        expect(problems, "the hard link's permissions",
               stat.S_IMODE(os.stat(os.path.join(f.path, output)).st_mode), 0o640)
        expect(problems, "files", sorted(os.listdir(f.path)), sorted([source, output, "other-name"]))
        tally.record(f"{command} {source}: links followed and kept, permissions kept", problems)


def case_special_outputs(vok, tally):
    """A FIFO and a device named as output are written into, never replaced."""
    for command, source, data, output, expected in WRITERS:
        force = [] if command in ("compile", "svg") else ["--force"]
        problems = []
        f = Folder(vok)
        f.put(source, data)
        fifo = os.path.join(f.path, "out.fifo")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(open(fifo, "rb").read()),
                                  daemon=True)
        reader.start()
        _, err, status = f.run([command, source, "-o", "out.fifo"] + force)
        reader.join(10)
        if reader.is_alive() and stat.S_ISFIFO(os.lstat(fifo).st_mode):
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))  # nothing came: let the reader go
        expect(problems, "status into a FIFO", status, 0)
        if not stat.S_ISFIFO(os.lstat(fifo).st_mode):
            problems.append("the FIFO was replaced")
        if expected is not None:
            expect(problems, "what came through the FIFO", received[:1], [expected])
        elif not received or not received[0]:
            problems.append("nothing came through the FIFO")
        if os.geteuid() == 0:
            # A device node of our own, the same as /dev/null.
            node = os.path.join(f.path, "null")
            os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            _, err, status = f.run([command, source, "-o", "null"] + force)
            expect(problems, "status into a device", status, 0)
            if not stat.S_ISCHR(os.lstat(node).st_mode):
                problems.append("the device was replaced by a file")
        expect(problems, "files", sorted(n for n in os.listdir(f.path) if n not in ("null",)),
               sorted([source, "out.fifo"]))
        tally.record(f"{command} {source}: a FIFO or a device as output is written into", problems)


def case_dev_stdout(vok, tally):
    """/dev/stdout named as output, with standard output a pipe: the file
    comes through the pipe."""
    for command, source, data, _, expected in WRITERS:
        force = [] if command in ("compile", "svg") else ["--force"]
        f = Folder(vok)
        f.put(source, data)
        out, err, status = f.run([command, source, "-o", "/dev/stdout", "-q"] + force)
        problems = []
        expect(problems, "status", status, 0)
        if expected is not None:
            expect(problems, "stdout", out, expected)
        elif not out:
            problems.append("nothing came through the pipe")
        expect(problems, "files", sorted(os.listdir(f.path)), [source])
        tally.record(f"{command} {source}: -o /dev/stdout into a pipe", problems)


def case_failing_into_fifo(vok, tally):
    """A command that fails writes nothing into a FIFO it was given, not even
    the part it had made."""
    for what, args, files in [
            ("compile: a score with an error on its third line",
             ["compile", "s.txt", "-o", "out.fifo"], {"s.txt": b"T\nC-2\nE-2\nH-2\nEND\n"})]:
        f = Folder(vok)
        for name, data in files.items():
            f.put(name, data)
        fifo = os.path.join(f.path, "out.fifo")
        os.mkfifo(fifo)
        received = []
        reader = threading.Thread(target=lambda: received.append(open(fifo, "rb").read()),
                                  daemon=True)
        reader.start()
        _, err, status = f.run(args)
        reader.join(10)
        if reader.is_alive():
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            reader.join(10)
        problems = []
        expect(problems, "status", status, 1)
        expect(problems, "what came through the FIFO", received, [b""])
        if not err:
            problems.append("nothing said")
        tally.record(f"{what}: nothing into a FIFO", problems)


def case_read_only_folder(vok, tally):
    """A folder that takes no new file, with the output itself writable."""
    for command, source, data, output, expected in WRITERS:
        force = [] if command in ("compile", "svg") else ["--force"]
        f = Folder(vok)
        f.put(source, data, mode=0o644)
        old = old_output(command)
        f.put(output, old, mode=0o666)
        os.chmod(f.path, 0o555)
        user = 65534 if os.geteuid() == 0 else None
        _, err, status = f.run([command, source, "-o", output] + force, user=user)
        os.chmod(f.path, 0o755)
        problems = []
        expect(problems, "status", status, 0)
        if command == "import":
            if f" to {output}\n".encode() not in err:
                problems.append(f"stderr {err!r}: the score is not named")
        else:
            expect(problems, "stderr", err, f"vok: wrote {output}\n".encode())
        if expected is not None:
            expect(problems, output, f.read(output), expected)
        elif f.read(output) == old:
            problems.append("not written")
        expect(problems, "files", sorted(os.listdir(f.path)), sorted([source, output]))
        tally.record(f"{command} {source}: a read-only folder, the file itself writable", problems)


def case_long_names(vok, tally):
    f = Folder(vok)
    name = "n" * 246
    f.put(name + ".txt", GOOD)
    _, err, status = f.run(["compile", name + ".txt"])
    problems = []
    expect(problems, "status", status, 0)
    expect(problems, "roll", f.read(name + ".vok"), GOOD_ROLL)
    _, err, status = f.run(["svg", name + ".vok"])
    expect(problems, "svg status", status, 0)
    expect(problems, "files", len(os.listdir(f.path)), 3)
    tally.record("compile and svg: a name of 250 characters", problems)


def case_signals(vok, tally):
    """A signal in the middle of a write: the roll that was there stays, and
    no temporary file is left."""
    f = Folder(vok)
    f.put("big.txt", b"Big\n" + b"C-2E-2G-2\n" * 12_000_000 + b"END\n")
    old = OWN_OUTPUT["compile"]
    f.put("big.vok", old)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        problems = []
        caught = False
        for _ in range(5):
            process = subprocess.Popen([vok, "compile", "big.txt"], cwd=f.path,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            while process.poll() is None:
                if any(n.startswith(".vok-") for n in os.listdir(f.path)):
                    process.send_signal(sig)
                    caught = True
                    break
            process.wait()
            if caught:
                break
        if not caught:
            problems.append("the temporary file was never seen")
        else:
            expect(problems, "status", process.returncode, -sig)
            expect(problems, "the old roll", f.read("big.vok"), old)
        expect(problems, "files", sorted(os.listdir(f.path)), ["big.txt", "big.vok"])
        tally.record(f"compile: {signal.Signals(sig).name} in the middle of a write", problems)


def case_fix_in_place(vok, tally):
    """check --fix on a score with a second hard link, or in a folder that
    takes no new file: the score is mended in place, every name sees it, and
    nothing is left beside it or in the temporary folder."""
    wrong = b"Tune\nc-2 e-2\nC2\n"
    meant = b"Tune\nC-2E-2\nC-2\nEND\n"
    for how in ("a second hard link", "a folder that takes no new file"):
        f = Folder(vok)
        scratch = Folder(vok)
        os.chmod(scratch.path, 0o1777)
        f.put("s.txt", wrong, mode=0o666 if how.startswith("a folder") else 0o640)
        user = None
        if how == "a second hard link":
            os.link(os.path.join(f.path, "s.txt"), os.path.join(f.path, "other"))
        else:
            os.chmod(f.path, 0o555)
            user = 65534 if os.geteuid() == 0 else None
        _, err, status = f.run(["check", "--fix", "s.txt"], user=user,
                               env=dict(os.environ, TMPDIR=scratch.path))
        os.chmod(f.path, 0o755)
        problems = []
        expect(problems, "status", status, 0)
        expect(problems, "stderr", err, b"vok: s.txt: 5 fixes made\n")
        expect(problems, "s.txt", f.read("s.txt"), meant)
        if how == "a second hard link":
            expect(problems, "the other name", f.read("other"), meant)
            expect(problems, "links", os.stat(os.path.join(f.path, "s.txt")).st_nlink, 2)
        expect(problems, "permissions", stat.S_IMODE(os.stat(os.path.join(f.path, "s.txt")).st_mode),
               0o666 if how.startswith("a folder") else 0o640)
        expect(problems, "files", sorted(os.listdir(f.path)),
               ["other", "s.txt"] if how == "a second hard link" else ["s.txt"])
        expect(problems, "the temporary folder", os.listdir(scratch.path), [])
        tally.record(f"check --fix: a score with {how} is mended in place", problems)


def case_signals_in_place(vok, tally):
    """A signal at any moment of a --fix that rewrites a hard-linked score in
    place: afterwards the score is the old one or the whole mended one, and
    no file is left, beside it or in the temporary folder."""
    old = b"Big\n" + b"C2E2G2\n" * 1_000_000 + b"END\n"
    mended = b"Big\n" + b"C-2E-2G-2\n" * 1_000_000 + b"END\n"
    f = Folder(vok)
    scratch = Folder(vok)
    env = dict(os.environ, TMPDIR=scratch.path)
    score = os.path.join(f.path, "big.txt")

    def lay_out():
        for folder in (f.path, scratch.path):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
        f.put("big.txt", old)
        os.link(score, os.path.join(f.path, "other"))

    def start():
        return subprocess.Popen([vok, "check", "--fix", "big.txt"], cwd=f.path, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    lay_out()
    began = time.monotonic()
    start().wait()
    whole_run = time.monotonic() - began
    moments = [("SIGTERM at a random moment, after %.2f s" % d, d, None) for d in
               sorted(random.uniform(0, whole_run) for _ in range(6))]
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        moments.append((f"{signal.Signals(sig).name} once the backup is made", None, "backup"))
    moments.append(("SIGTERM once the score starts to change", None, "change"))
    for what, delay, trigger in moments:
        sig = signal.SIGHUP if "SIGHUP" in what else signal.SIGINT if "SIGINT" in what \
            else signal.SIGTERM
        lay_out()
        first = os.stat(score)
        process = start()
        seen = trigger is None
        if delay is not None:
            time.sleep(delay)
            process.send_signal(sig)
        while trigger is not None and process.poll() is None:
            if trigger == "backup" and os.listdir(scratch.path):
                seen = True
            elif trigger == "change":
                now = os.stat(score)
                seen = (now.st_size, now.st_mtime_ns) != (first.st_size, first.st_mtime_ns)
            if seen:
                process.send_signal(sig)
                break
        process.wait()
        problems = []
        if not seen:
            problems.append("the moment was never seen")
        got = f.read("big.txt")
        if got not in (old, mended):
            problems.append(f"the score is neither the old one nor the mended one: {len(got)} "
                            f"bytes, {got[-20:]!r} at its end")
        if process.returncode not in (0, -sig):
            problems.append(f"status {process.returncode}")
        if process.returncode == 0 and got != mended:
            problems.append("a run that ended well left the score as it was")
        expect(problems, "links", os.stat(score).st_nlink, 2)
        expect(problems, "files", sorted(os.listdir(f.path)), ["big.txt", "other"])
        expect(problems, "the temporary folder", os.listdir(scratch.path), [])
        tally.record(f"check --fix in place: {what}", problems)


def case_parallel_in_place(vok, tally):
    """Two compiles at once onto one hard-linked roll, each of another score:
    the roll is always one of the two whole, under both names."""
    f = Folder(vok)
    rows = 400_000
    f.put("a.txt", b"A\n" + b"C-2\n" * rows + b"END\n")
    f.put("b.txt", b"B\n" + b"E-2G-2\n" * rows + b"END\n")
    wanted = []
    for score in ("a", "b"):
        f.run(["compile", "-q", f"{score}.txt", "-o", f"{score}.whole"])
        wanted.append(f.read(f"{score}.whole"))
    problems = []
    for attempt in range(6):
        f.put("roll.vok", OWN_OUTPUT["compile"])
        if os.path.exists(os.path.join(f.path, "other")):
            os.remove(os.path.join(f.path, "other"))
        os.link(os.path.join(f.path, "roll.vok"), os.path.join(f.path, "other"))
        runs = [subprocess.Popen([vok, "compile", "-q", f"{score}.txt", "-o", "roll.vok"],
                                 cwd=f.path) for score in ("a", "b")]
        statuses = [run.wait() for run in runs]
        expect(problems, f"run {attempt + 1}: statuses", statuses, [0, 0])
        got = f.read("roll.vok")
        if got not in wanted:
            problems.append(f"run {attempt + 1}: the roll is neither whole roll ({len(got)} bytes)")
        expect(problems, f"run {attempt + 1}: the other name", f.read("other"), got)
    expect(problems, "files", sorted(os.listdir(f.path)),
           ["a.txt", "a.whole", "b.txt", "b.whole", "other", "roll.vok"])
    tally.record("compile: two at once onto one hard-linked roll leave one whole", problems)


def case_outputs_onto_inputs(vok, tally):
    """No roll file of a compile run is written onto any score the run reads:
    the run is refused before it writes anything."""
    score_a = b"A\nC-2\nEND\n"
    score_b = b"B\nE-2\nEND\n"
    onto = b"vok: %s: it is the roll file of %s, and also a score this run reads: it is never " \
           b"written onto\n"
    itself = b"vok: %s: it is the file being read, and is never written onto\n"
    none = b"vok: compile: no roll file is written, of any score\n"
    table = [
        # what, files, command line, standard input, stderr
        ("the second score is the first one's roll", {"song.txt": score_a, "song.vok": score_b},
         ["song.txt", "song.vok"], b"",
         onto % (b"song.vok", b"song.txt") + itself % b"song.vok" + none),
        ("the first score is the second one's roll", {"song.vok": score_b, "song.txt": score_a},
         ["song.vok", "song.txt"], b"",
         itself % b"song.vok" + onto % (b"song.vok", b"song.txt") + none),
        ("a score that is its own roll, among others", {"a.vok": score_a, "b.txt": score_b},
         ["a.vok", "b.txt"], b"", itself % b"a.vok" + none),
        ("a roll that is a score by a symbolic link",
         {"a.txt": score_a, "b.txt": score_b, "a.vok": ("symlink", "b.txt")},
         ["a.txt", "b.txt"], b"", onto % (b"a.vok", b"a.txt") + none),
        ("a roll that is a score by a hard link",
         {"a.txt": score_a, "b.txt": score_b, "a.vok": ("hardlink", "b.txt")},
         ["a.txt", "b.txt"], b"", onto % (b"a.vok", b"a.txt") + none),
        ("a score not there yet that a roll would make", {"a.txt": score_a},
         ["a.txt", "a.vok"], b"", onto % (b"a.vok", b"a.txt") + itself % b"a.vok" + none),
        ("a roll that is standard input", {"b.txt": score_b, "b.vok": score_a},
         ["-", "b.txt"], "b.vok", onto % (b"b.vok", b"b.txt") + none),
    ]
    for what, files, args, stdin, wanted in table:
        f = Folder(vok)
        runner.lay_out(f.path, files)
        before = f.listing()
        if isinstance(stdin, str):  # standard input is that file itself
            with open(os.path.join(f.path, stdin), "rb") as given:
                done = subprocess.run([vok, "compile"] + args, cwd=f.path, stdin=given,
                                      capture_output=True)
            out, err, status = done.stdout, done.stderr, done.returncode
        else:
            out, err, status = f.run(["compile"] + args, stdin=stdin)
        problems = []
        expect(problems, "status", status, 1)
        expect(problems, "stdout", out, b"")
        expect(problems, "stderr", err, wanted)
        unchanged_but(problems, before, f.listing())
        tally.record(f"compile: {what}: nothing written", problems)
    # Beside them, runs that write onto no score.
    for what, files, args in [
            ("two scores, two rolls", {"a.txt": score_a, "b.txt": score_b}, ["a.txt", "b.txt"]),
            ("a score whose name starts with another's roll",
             {"a.txt": score_a, "a.vok.txt": score_b}, ["a.txt", "a.vok.txt"])]:
        f = Folder(vok)
        runner.lay_out(f.path, files)
        _, err, status = f.run(["compile", "-q"] + args)
        problems = []
        expect(problems, "status", status, 0)
        expect(problems, "stderr", err, b"")
        tally.record(f"compile: {what}: all written", problems)


def case_pipes(vok, tally):
    """What comes through a pipe gives what the file gives."""
    runs = [
        (["score", "song.vok"], GOOD_ROLL),
        (["show", "song.vok"], GOOD_ROLL),
        (["svg", "song.vok", "-o", "-"], GOOD_ROLL),
        (["midi", "song.vok", "-o", "-"], GOOD_ROLL),
        (["show", "song.txt"], GOOD),
        (["show", "song.txt"], b"T\nH-2\nEND\n"),
        (["svg", "song.txt", "-o", "-"], GOOD),
        (["score", "song.txt"], GOOD),
        (["compile", "song.txt", "-o", "-"], GOOD),
        (["check", "song.txt"], b"T\nH-2\nEND\n"),
        (["import", "song.mid", "-o", "-"], SONG),
    ]
    for args, data in runs:
        f = Folder(vok)
        f.put(args[1], data)
        out, err, status = f.run(args)
        problems = []
        if status not in (0, 1) or not (out or err):
            problems.append(f"the file itself: status {status}, {err!r}")
        name_in_messages = args[1].encode()
        for how in ("-", "/dev/stdin"):
            piped = subprocess.run(["cat", args[1]], cwd=f.path, capture_output=True).stdout
            got = f.run([args[0], how] + args[2:], stdin=piped)
            shown = b"<stdin>" if how == "-" else b"/dev/stdin"
            expect(problems, f"{how}: stdout", got[0].replace(shown, name_in_messages), out)
            expect(problems, f"{how}: stderr", got[1].replace(shown, name_in_messages), err)
            expect(problems, f"{how}: status", got[2], status)
        tally.record(f"{args[0]}: a pipe, - and /dev/stdin read as the file", problems)


def case_exit_statuses(vok, tally):
    roll_damaged = b"VOK,1.1\nT\n@@@@@\nA@@\nEND\n"
    table = [
        # command line, files, status, what
        (["check", "s.txt"], {"s.txt": GOOD}, 0, "success"),
        (["check", "s.txt"], {"s.txt": b"T\nH-2\nEND\n"}, 1, "errors in the input"),
        (["check", "none.txt"], {}, 1, "a file that cannot be read"),
        (["check", "--frob", "s.txt"], {"s.txt": GOOD}, 2, "an unknown option"),
        (["compile", "s.txt"], {"s.txt": GOOD}, 0, "success"),
        (["compile", "s.txt"], {"s.txt": b"T\nH-2\nEND\n"}, 1, "errors in the input"),
        (["compile", "none.txt"], {}, 1, "a file that cannot be read"),
        (["compile", "s.txt", "-o", "d/x.vok"], {"s.txt": GOOD}, 1, "a file that cannot be written"),
        (["compile"], {}, 2, "no score"),
        (["show", "r.vok"], {"r.vok": GOOD_ROLL}, 0, "success"),
        (["show", "r.vok"], {"r.vok": roll_damaged}, 1, "a damaged roll"),
        (["show", "none.vok"], {}, 1, "a file that cannot be read"),
        (["show", "--rows", "x", "r.vok"], {"r.vok": GOOD_ROLL}, 2, "a bad value"),
        (["svg", "r.vok"], {"r.vok": GOOD_ROLL}, 0, "success"),
        (["svg", "r.vok", "-o", "d/x.svg"], {"r.vok": GOOD_ROLL}, 1, "a file that cannot be written"),
        (["svg", "a.vok", "b.vok"], {}, 2, "two rolls"),
        (["score", "r.vok"], {"r.vok": GOOD_ROLL}, 0, "success"),
        (["score", "r.vok"], {"r.vok": roll_damaged}, 1, "a damaged roll"),
        (["score", "r.vok", "-o", "d/x.txt"], {"r.vok": GOOD_ROLL}, 1, "a file that cannot be written"),
        (["import", "s.mid", "-o", "-"], {"s.mid": SONG}, 0, "success"),
        (["import", "s.mid"], {"s.mid": b"MThd"}, 1, "a damaged file"),
        (["import", "s.mid", "--track", "3"], {"s.mid": SONG}, 2, "a track the file lacks"),
        (["import", "s.mid", "--shift", "banana"], {"s.mid": SONG}, 2, "a bad value"),
        (["midi", "r.vok", "-o", "-"], {"r.vok": GOOD_ROLL}, 0, "success"),
        (["midi", "r.vok"], {"r.vok": roll_damaged}, 1, "a damaged roll"),
        (["midi", "r.vok", "-o", "d/x.mid"], {"r.vok": GOOD_ROLL}, 1, "a file that cannot be written"),
        (["midi", "r.vok", "--bpm", "0"], {"r.vok": GOOD_ROLL}, 2, "a bad value"),
        (["chek", "s.txt"], {}, 2, "an unknown command"),
    ]
    for args, files, wanted, what in table:
        f = Folder(vok)
        for name, data in files.items():
            f.put(name, data)
        _, err, status = f.run(args)
        problems = []
        expect(problems, "status", status, wanted)
        if wanted != 0 and not err:
            problems.append("nothing said")
        tally.record(f"exit status: {' '.join(args)}: {what}", problems)
    # vok diff says trouble, 2, when it cannot write: neither the same nor different.
    for args in (["diff", "a.vok", "b.vok"], ["diff", "--stat", "a.vok", "b.vok"],
                 ["diff", "--stat", "a.vok", "a.vok"], ["diff", "b.vok", "s.txt"]):
        f = Folder(vok)
        f.put("a.vok", GOOD_ROLL)
        f.put("b.vok", GOOD_ROLL.replace(b"AD@@@", b"AE@@@"))
        f.put("s.txt", GOOD_SCORE)
        with open("/dev/full", "wb") as full:
            done = subprocess.run([vok] + args, cwd=f.path, stdout=full, stderr=subprocess.PIPE)
        problems = []
        expect(problems, "status", done.returncode, 2)
        expect(problems, "stderr", done.stderr, b"vok: standard output cannot be written\n")
        tally.record(f"exit status: {' '.join(args)} > /dev/full", problems)
    # Standard output that cannot be written fails every command that prints.
    for args, files in [(["show", "r.vok"], {"r.vok": GOOD_ROLL}),
                        (["score", "r.vok"], {"r.vok": GOOD_ROLL}),
                        (["svg", "r.vok", "-o", "-"], {"r.vok": GOOD_ROLL}),
                        (["midi", "r.vok", "-o", "-"], {"r.vok": GOOD_ROLL}),
                        (["compile", "s.txt", "-o", "-"], {"s.txt": GOOD}),
                        (["import", "s.mid", "--list"], {"s.mid": SONG}),
                        (["import", "s.mid", "-o", "-"], {"s.mid": SONG}),
                        (["help"], {}), (["--version"], {})]:
        f = Folder(vok)
        for name, data in files.items():
            f.put(name, data)
        with open("/dev/full", "wb") as full:
            done = subprocess.run([vok] + args, cwd=f.path, stdout=full, stderr=subprocess.PIPE)
        problems = []
        expect(problems, "status", done.returncode, 1)
        if b"standard output cannot be written" not in done.stderr:
            problems.append(f"stderr {done.stderr!r}")
        tally.record(f"exit status: {' '.join(args)} > /dev/full", problems)


def case_command_line(vok, tally):
    two_tracks = midi_file()
    orders = [
        ["import", "s.mid", "--track", "1", "-o", "-"],
        ["import", "--track", "1", "s.mid", "-o", "-"],
        ["import", "-o", "-", "--track", "1", "s.mid"],
        ["import", "--track", "1", "-o", "-", "--", "s.mid"],
    ]
    results = []
    for args in orders:
        f = Folder(vok)
        f.put("s.mid", two_tracks)
        results.append(f.run(args))
    problems = []
    for args, got in zip(orders, results):
        expect(problems, " ".join(args), got, results[0])
    expect(problems, "status", results[0][2], 0)
    tally.record("options and files in any order, and --", problems)

    f = Folder(vok)
    f.put("-dash.txt", GOOD)
    _, err, status = f.run(["check", "--", "-dash.txt"])
    tally.record("-- lets a file name start with a dash", [] if status == 0 and err == b"" else
                 [f"status {status}, {err!r}"])

    messages = [
        (["chek", "x.txt"], 2, b"", b"vok: 'chek' is not a vok command\ndid you mean 'check'?\n"
                                     b"Run 'vok help' for the list of commands.\n"),
        (["sgv", "x.vok"], 2, b"", b"vok: 'sgv' is not a vok command\ndid you mean 'svg'?\n"
                                    b"Run 'vok help' for the list of commands.\n"),
        (["import", "s.mid", "--track", "2,x"], 2, b"",
         b"vok: import: --track takes numbers from 1 to 65535, one or several with commas "
         b"(as in 2 or 1,3), not '2,x'\n"),
        (["import", "s.mid", "--track", "4", "-o", "-"], 2, b"",
         b"vok: import: s.mid has no track 4: its only track is 1 (--list shows it)\n"),
        (["import", "s.mid", "--channel", "5", "-o", "-"], 2, b"",
         b"vok: import: s.mid has no notes on channel 5: it has notes on channel 1 "
         b"(--list shows them)\n"),
        (["midi", "r.vok", "--bpm", "fast"], 2, b"",
         b"vok: midi: --bpm takes a whole number from 4 to 1000, not 'fast'\n"),
        (["check", "--frob", "x.txt"], 2, b"",
         b"vok: check: The following argument was not expected: --frob\n"
         b"Run 'vok help check' for its options.\n"),
        (["svg", "a.vok", "b.vok"], 2, b"",
         b"vok: svg: reads one roll file or score, not 2\n"),
        (["compile"], 2, b"", b"vok: compile: name the score to read\n"),
        (["help", "nope"], 2, b"", b"vok: 'nope' is not a vok command\n"
                                    b"Run 'vok help' for the list of commands.\n"),
    ]
    for args, wanted_status, wanted_out, wanted_err in messages:
        f = Folder(vok)
        f.put("s.mid", SONG)
        f.put("r.vok", GOOD_ROLL)
        out, err, status = f.run(args)
        problems = []
        expect(problems, "status", status, wanted_status)
        expect(problems, "stdout", out, wanted_out)
        expect(problems, "stderr", err, wanted_err)
        tally.record(f"command line: {' '.join(args)}", problems)

    f = Folder(vok)
    overview, err, status = f.run(["help"])
    problems = []
    expect(problems, "status", status, 0)
    for name in ("check", "compile", "show", "svg", "score", "import", "midi"):
        if f"\n  {name} ".encode() not in overview:
            problems.append(f"{name} is not in the overview")
        text, err, status = f.run(["help", name])
        same, _, _ = f.run([name, "--help"])
        expect(problems, f"help {name}", status, 0)
        expect(problems, f"help {name} against {name} --help", text, same)
        if b"Example: vok " + name.encode() not in text:
            problems.append(f"help {name} has no example")
        for parser_word in (b"INT", b"TEXT", b"in [", b"REQUIRED"):
            if parser_word in text:
                problems.append(f"help {name} says {parser_word!r}")
    tally.record("help: the overview, and each command's help in plain words", problems)


def two_tracks_two_channels():
    """A format 1 file: a first track without notes, then one with a note on
    channel 1 and one on channel 2."""
    first = b"\x00\xff\x2f\x00"
    second = (b"\x00\x90\x3c\x40\x00\x91\x40\x40\x60\x80\x3c\x40\x00\x81\x40\x40"
              b"\x00\xff\x2f\x00")
    return (b"MThd" + struct.pack(">IHHH", 6, 1, 2, 96) +
            b"MTrk" + struct.pack(">I", len(first)) + first +
            b"MTrk" + struct.pack(">I", len(second)) + second)


def case_counted_words(vok, tally):
    """Every count in vok's messages agrees with its noun, at 1 and at 2."""
    one_note = midi_file(notes=((0, 48),))
    two_notes = midi_file()
    fit = (b"vok: s.mid: %s per beat from tick 0: %s (100.0%%) within 30 ms of %s row, the "
           b"furthest 0.0 ms off; 0 merged into a hole struck on their row\n")
    shift = b"vok: s.mid: shift +0: whole octaves, so the key is kept, with the most notes in range\n"
    table = [
        # what, files, command line, status, stderr
        ("a note, a row a beat", {"s.mid": one_note}, ["import", "s.mid", "-o", "-",
                                                        "--rows-per-beat", "1"], 0,
         b"vok: s.mid: 1 note read, shift +0, 0 folded, 0 dropped, 1 row per beat, 1 row "
         b"written to -\n" + fit % (b"1 row", b"1 of 1 note", b"its") + shift),
        ("a note, two rows a beat", {"s.mid": one_note}, ["import", "s.mid", "-o", "-",
                                                           "--rows-per-beat", "2"], 0,
         b"vok: s.mid: 1 note read, shift +0, 0 folded, 0 dropped, 2 rows per beat, 2 rows "
         b"written to -\n" + fit % (b"2 rows", b"1 of 1 note", b"its") + shift),
        ("two notes, a row a beat", {"s.mid": two_notes}, ["import", "s.mid", "-o", "-",
                                                            "--rows-per-beat", "1"], 0,
         b"vok: s.mid: 2 notes read, shift +0, 0 folded, 0 dropped, 1 row per beat, 2 rows "
         b"written to -\n" + fit % (b"1 row", b"2 of 2 notes", b"their") + shift),
        ("a track, and a track missing", {"s.mid": one_note}, ["import", "s.mid", "--track", "2"],
         2, b"vok: import: s.mid has no track 2: its only track is 1 (--list shows it)\n"),
        ("two tracks, and a track missing", {"s.mid": two_tracks_two_channels()},
         ["import", "s.mid", "--track", "3"], 2,
         b"vok: import: s.mid has no track 3: its tracks are 1 to 2 (--list shows them)\n"),
        ("two channels, and a channel missing", {"s.mid": two_tracks_two_channels()},
         ["import", "s.mid", "--channel", "5"], 2,
         b"vok: import: s.mid has no notes on channel 5: it has notes on channels 1,2 "
         b"(--list shows them)\n"),
        ("a track chosen without notes", {"s.mid": two_tracks_two_channels()},
         ["import", "s.mid", "--track", "1", "--channel", "2"], 2,
         b"vok: import: s.mid has no notes on channel 2 in the track chosen: it has no notes at "
         b"all (--list shows them)\n"),
        ("two tracks chosen", {"s.mid": two_tracks_two_channels()},
         ["import", "s.mid", "--track", "1,2", "--channel", "3"], 2,
         b"vok: import: s.mid has no notes on channel 3 in the tracks chosen: it has notes on "
         b"channels 1,2 (--list shows them)\n"),
    ]
    listed = [
        ("a track of one note", one_note,
         b'track 1: "Song", channels 1, 1 note, lowest C-3, highest C-3\n'),
        ("a track of no notes and one of two", two_tracks_two_channels(),
         b'track 1: "", channels none, 0 notes\n'
         b'track 2: "", channels 1,2, 2 notes, lowest C-4, highest E-4\n'),
    ]
    table += [(f"the list: {what}", {"s.mid": data}, ["import", "s.mid", "--list"], 0, b"")
              for what, data, _ in listed]
    lists = {f"the list: {what}": text for what, _, text in listed}
    for what, files, args, wanted_status, wanted_err in table:
        f = Folder(vok)
        for name, data in files.items():
            f.put(name, data)
        before = f.listing()
        out, err, status = f.run(args)
        problems = []
        expect(problems, "status", status, wanted_status)
        expect(problems, "stderr", err, wanted_err)
        expect(problems, "stdout", out if what in lists else b"", lists.get(what, b""))
        unchanged_but(problems, before, f.listing())
        tally.record(f"counted words: {what}", problems)


# Every command with -q: -q leaves out the line that says what was written,
# and nothing else; a run that fails says why all the same.
QUIET = [
    # command line, files, the line -q leaves out
    (["compile", "s.txt"], {"s.txt": GOOD}, b"vok: wrote s.vok\n"),
    (["svg", "r.vok"], {"r.vok": GOOD_ROLL}, b"vok: wrote r.svg\n"),
    (["svg", "s.txt"], {"s.txt": GOOD}, b"vok: wrote s.svg\n"),
    (["score", "r.vok", "-o", "s.txt"], {"r.vok": GOOD_ROLL}, b"vok: wrote s.txt\n"),
    (["score", "s.txt", "-o", "plain.txt"], {"s.txt": GOOD}, b"vok: wrote plain.txt\n"),
    (["midi", "r.vok"], {"r.vok": GOOD_ROLL}, b"vok: wrote r.mid\n"),
    (["midi", "s.txt"], {"s.txt": GOOD}, b"vok: wrote s.mid\n"),
    (["cut", "s.txt"], {"s.txt": GOOD}, b"vok: wrote s.cut.svg\n"),
    (["print", "s.txt"], {"s.txt": GOOD}, b"vok: wrote s.pdf\n"),
    (["import", "s.mid", "--rows-per-beat", "1"], {"s.mid": SONG},
     b"vok: s.mid: 2 notes read, shift +0, 0 folded, 0 dropped, 1 row per beat, 2 rows written "
     b"to s.txt\n"
     b"vok: s.mid: 1 row per beat from tick 0: 2 of 2 notes (100.0%) within 30 ms of their row, "
     b"the furthest 0.0 ms off; 0 merged into a hole struck on their row\n"
     b"vok: s.mid: shift +0: whole octaves, so the key is kept, with the most notes in range\n"),
]
QUIET_FAILING = [
    (["compile", "s.txt"], {"s.txt": b"T\nH-2\nEND\n"},
     b"s.txt:2:1: error: 'H-2' is not a note: the pitch letters run from A to G\n"),
    (["svg", "s.txt"], {"s.txt": b"T\nH-2\nEND\n"},
     b"vok: s.txt: a score with errors, no picture written ('vok check' shows them)\n"),
    (["score", "r.vok", "-o", "s.txt"], {"r.vok": GOOD_ROLL, "s.txt": b"mine\n"},
     b"vok: s.txt: it exists already (--force replaces it)\n"),
    (["midi", "r.vok"], {"r.vok": b"VOK,1.1\nT\n@@@@@\n"},
     b"r.vok:3: error: no END line: unfinished, the conversion that wrote it failed\n"
     b"vok: r.vok: damaged, no MIDI file written\n"),
    (["cut", "s.txt"], {"s.txt": b"T\nH-2\nEND\n"},
     b"vok: s.txt: a score with errors, not cut ('vok check' shows them)\n"),
    (["print", "s.txt", "-o", "s.txt"], {"s.txt": GOOD},
     b"vok: s.txt: it is the file being read, and is never written onto\n"),
    # A warning of the import is said with -q all the same: events read with
    # the running status before a meta event.
    (["import", "s.mid"],
     {"s.mid": b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", 16) +
      b"\x00\x90\x3c\x40\x00\xff\x01\x00\x60\x3c\x00\x00\xff\x2f\x00\x00"}, None),
]


def case_quiet(vok, tally):
    for args, files, said in QUIET:
        problems = []
        runs = []
        for quiet in ([], ["-q"], ["--quiet"]):
            f = Folder(vok)
            for name, data in files.items():
                f.put(name, data)
            out, err, status = f.run(args + quiet)
            runs.append((out, err, status, {n: f.read(n) for n in os.listdir(f.path)}))
        expect(problems, "status", runs[0][2], 0)
        expect(problems, "stderr without -q", runs[0][1], said)
        for (out, err, status, written), option in zip(runs[1:], ("-q", "--quiet")):
            expect(problems, f"stderr with {option}", err, b"")
            expect(problems, f"status with {option}", status, 0)
            expect(problems, f"files with {option}", written, runs[0][3])
            expect(problems, f"stdout with {option}", out, runs[0][0])
        tally.record(f"-q: {' '.join(args)} leaves out only what it wrote", problems)
    for args, files, said in QUIET_FAILING:
        problems = []
        runs = []
        for quiet in ([], ["-q"]):
            f = Folder(vok)
            for name, data in files.items():
                f.put(name, data)
            before = f.listing()
            out, err, status = f.run(args + quiet)
            runs.append((out, err, status))
            if status != 0:
                unchanged_but(problems, before, f.listing())
        if said is not None:
            expect(problems, "stderr", runs[0][1], said)
        if not runs[1][1]:
            problems.append("nothing said with -q")
        if args[0] == "import":
            expect(problems, "status", runs[0][2], 0)
            warnings = [line for line in runs[0][1].splitlines(True) if b"warning" in line]
            if not warnings:
                problems.append(f"no warning to keep: {runs[0][1]!r}")
            expect(problems, "stderr with -q", runs[1][1], b"".join(warnings))
        else:
            expect(problems, "status", runs[0][2], 1)
            expect(problems, "stderr with -q", runs[1][1], runs[0][1])
            expect(problems, "status with -q", runs[1][2], runs[0][2])
        tally.record(f"-q: {' '.join(args)} says what went wrong all the same", problems)


def case_escapes(vok, tally):
    problems = []
    f = Folder(vok)
    f.put("r.vok", b"VOK,1.1\nT\x1b[31mred\x9b\n@@@@@\nEND\n")
    out, _, _ = f.run(["show", "r.vok"])
    if b"\x1b" in out or b"\x9b" in out:
        problems.append(f"show prints the header raw: {out!r:.100}")
    expect(problems, "show's summary", out.split(b"\n")[0],
           b'"T\\x1B[31mred\\x9B": 0 rows, 0 holes, lowest none, highest none, complete')
    f.put("s.mid", midi_file(name=b"Evil\x1b]0;title\x07"))
    out, _, _ = f.run(["import", "--list", "s.mid"])
    expect(problems, "import --list", out.split(b"\n")[0],
           b'track 1: "Evil\\x1B]0;title\\x07", channels 1, 2 notes, lowest C-3, highest E-3')
    name = "bad\x1b[2Jname.txt"
    f.put(name, b"T\nH-2\nEND\n")
    _, err, _ = f.run(["check", name])
    expect(problems, "a file name in a message", err.split(b":")[0], b"bad\\x1B[2Jname.txt")
    _, err, _ = f.run(["compile", name])
    if b"\x1b" in err:
        problems.append(f"compile prints a file name raw: {err!r}")
    tally.record("text from files and names is shown escaped", problems)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("vok_files", options.verbose)
    vok = os.path.abspath(options.vok)
    for case in (case_never_onto_input, case_replace_rule, case_own_kind, case_readme_recipe_twice,
                 case_links_and_permissions, case_special_outputs, case_dev_stdout,
                 case_failing_into_fifo,
                 case_read_only_folder,
                 case_long_names, case_signals, case_fix_in_place, case_signals_in_place,
                 case_parallel_in_place, case_outputs_onto_inputs, case_pipes, case_exit_statuses,
                 case_command_line, case_counted_words, case_quiet, case_escapes):
        case(vok, tally)
    tally.finish()


if __name__ == "__main__":
    main()
