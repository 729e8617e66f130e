"""A file that vok rewrites in place, on a disk that fills up: a score with
a second hard link mended by `vok check --fix`, a hard-linked roll written by
`vok compile`, and both in a folder that takes no new file. Each leaves the
file whole, old or new, under every name, says why it failed, and leaves no
file behind, in its folder or in the temporary folder.

The disk is a small tmpfs mounted for the test, which needs root: where no
file system can be mounted, the test is skipped (exit status 77).
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

PAGE = 4096
FREE_PAGES = 4  # left free on the disk before each run


def lines_score(count):
    """A score of |count| note lines of naturals without '-', which the fix
    makes three bytes longer each, and what the fix makes of it."""
    return (b"Tune\n" + b"C2E2G2\n" * count + b"END\n",
            b"Tune\n" + b"C-2E-2G-2\n" * count + b"END\n")


def old_roll(count):
    return b"VOK,1.1\nOld\n@@@@@\n" + b"A@@@@\n" * count + b"END\n"


def compiled(compiler, score):
    """The roll vok_compiler makes of |score|."""
    with runner.Scratch("vok_full_disk_roll_") as f:
        f.put("m.txt", score)
        f.run([compiler, "m.txt"])
        return f.read("m.vok")


class Disk:
    """A tmpfs of its own, mounted on a fresh folder, and a temporary folder
    for the runs beside it."""

    def __init__(self, size):
        self.base = tempfile.mkdtemp(prefix="vok_full_disk_")
        os.chmod(self.base, 0o755)
        self.path = os.path.join(self.base, "disk")
        self.scratch = os.path.join(self.base, "tmp")
        os.mkdir(self.path)
        os.mkdir(self.scratch)
        os.chmod(self.scratch, 0o1777)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs",
                               self.path], capture_output=True)
        self.mounted = done.returncode == 0

    def remove(self):
        if self.mounted:
            subprocess.run(["umount", self.path])
        shutil.rmtree(self.base, ignore_errors=True)

    def put(self, name, data, mode=0o644):
        path = os.path.join(self.path, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def fill(self, free_pages):
        """Fills the disk but for |free_pages| pages."""
        info = os.statvfs(self.path)
        free = info.f_bavail * info.f_frsize
        with open(os.path.join(self.path, "filler"), "wb") as f:
            f.write(b"\0" * max(0, free - free_pages * PAGE))

    def run(self, vok, args, user=None):
        command = [vok] + args
        if user is not None:
            command = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + command
        env = dict(os.environ, TMPDIR=self.scratch)
        done = subprocess.run(command, cwd=self.path, capture_output=True, env=env, timeout=120)
        return done.stdout, done.stderr, done.returncode


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: {got!r:.300}, expected {wanted!r:.300}")


# What is written, into which file, and how: (what, the file, its old bytes,
# the command, its new bytes, whether they fit on the disk, a read-only
# folder, the score compiled).
def cases(compiler):
    big, big_mended = lines_score(8000)  # 24,000 bytes more: six pages
    small, small_mended = lines_score(300)  # 900 bytes more: one page
    big_roll = compiled(compiler, big_mended)  # 48,000 bytes more
    small_roll = compiled(compiler, small_mended)
    table = []
    for read_only in (False, True):
        where = "in a folder that takes no new file" if read_only else "with a second hard link"
        table += [
            (f"check --fix, the mended score too big, {where}", "s.txt", big,
             ["check", "--fix", "s.txt"], big_mended, False, read_only, None),
            (f"check --fix, the mended score fits, {where}", "s.txt", small,
             ["check", "--fix", "s.txt"], small_mended, True, read_only, None),
            (f"compile, the roll too big, {where}", "s.vok", old_roll(10),
             ["compile", "m.txt", "-o", "s.vok"], big_roll, False, read_only, big_mended),
            (f"compile, the roll fits, {where}", "s.vok", old_roll(10),
             ["compile", "m.txt", "-o", "s.vok"], small_roll, True, read_only, small_mended),
        ]
    return table


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    vok = os.path.abspath(options.vok)
    probe = Disk("64k")
    mounted = probe.mounted
    probe.remove()
    if not mounted:
        print("vok_full_disk: no tmpfs can be mounted here (it needs root), so nothing is tried")
        sys.exit(77)
    tally = runner.Tally("vok_full_disk", options.verbose)
    for what, name, old, args, new, fits, read_only, score in cases(
            os.path.abspath(options.program)):
        disk = Disk("1m")
        problems = []
        try:
            disk.put(name, old, mode=0o666 if read_only else 0o640)
            if score is not None:
                disk.put("m.txt", score)
            if not read_only:
                os.link(os.path.join(disk.path, name), os.path.join(disk.path, "other"))
            disk.fill(FREE_PAGES)
            before = sorted(os.listdir(disk.path))
            user = None
            if read_only:
                os.chmod(disk.path, 0o555)
                user = 65534
            _, err, status = disk.run(vok, args, user=user)
            os.chmod(disk.path, 0o755)
            wanted = new if fits else old
            expect(problems, name, disk.read(name), wanted)
            if not read_only:
                expect(problems, "the other name", disk.read("other"), wanted)
            expect(problems, "files", sorted(os.listdir(disk.path)), before)
            expect(problems, "the temporary folder", os.listdir(disk.scratch), [])
            mode = os.stat(os.path.join(disk.path, name)).st_mode & 0o777
            expect(problems, "permissions", mode, 0o666 if read_only else 0o640)
            if fits:
                expect(problems, "status", status, 0)
                if args[0] == "compile":
                    expect(problems, "stderr", err, f"vok: wrote {name}\n".encode())
                elif b"fixes made" not in err:
                    problems.append(f"stderr {err!r}")
            else:
                expect(problems, "status", status, 1)
                expect(problems, "stderr", err,
                       f"vok: {name}: the file cannot be written (No space left on device), "
                       f"and is left as it was\n".encode())
        finally:
            disk.remove()
        tally.record(what, problems)
    tally.finish()


if __name__ == "__main__":
    main()
