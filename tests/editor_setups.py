"""The editor set-ups of docs/editors.md, taken from the page as they stand
(each fenced block after a `<!-- set-up: NAME -->` line) and run as a user's
configuration, with the built vok first on the PATH: Debian's Neovim
(headless) with the 0.7 block as its init.lua, and Emacs with eglot (in
batch mode) with the Emacs block as its init.el. Each opens scores with
mistakes, scores it must not take for ones and plain text, and what reaches
the editor is held against `vok check --format json` of the same file.

The Neovim 0.8 block runs as it stands where Neovim has vim.lsp.start; on
0.7 it runs with a stand-in for vim.lsp.start (start, or reuse by name and
folder, and attach) and is checked to be the 0.7 block less the lines the
page says. The Helix and VS Code blocks are read as TOML and JSON only.
"""

import fnmatch
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PAGE = os.path.join(TOP, "docs", "editors.md")

REMARKS = "".join("\tintro %d\n" % n for n in range(2, 11))
FILES = {
    # Taken as a score by its line 2, a misspelt note.
    "song.txt": "Tune\nc-2E-2\tbar 1\nG-3G-3\nTRANSPOSE,2\nC-2\tbar 2 \u00e9t\u00e9\nH-2\n",
    # The first note on line 10: the last line looked at.
    "edge10.txt": "Late\n" + REMARKS[:-len("\tintro 10\n")] + "C-2\nH-2\n",
    # Rests on lines 2 to 10, the first note on line 11: not recognised.
    "edge11.txt": "Later\n" + REMARKS + "C-2\nH-2\n",
    # Plain text, and a score under another name.
    "notes.txt": "Shopping\nmilk\nbread\nEND\n",
    "song.md": "Tune\nc-2E-2\tbar 1\nH-2\n",
    "LOUD.TXT": "Tune\nc-2E-2\tbar 1\nH-2\n",
}
SCORES = ("song.txt", "edge10.txt")
OTHERS = ("edge11.txt", "notes.txt", "song.md", "LOUD.TXT")
# How each editor's documented fallback for edge11.txt is labelled below.
FALLBACK = "edge11.txt after the fallback"

NEOVIM_CHECK = r'''
local out = io.open(os.getenv("OUT"), "w")
local function say(...) out:write(table.concat({ ... }, "\t") .. "\n") end
local severities = { "error", "warning", "note", "note" }
local clients = vim.lsp.get_clients or vim.lsp.get_active_clients
local function served(buf)
  for _, c in pairs(clients()) do
    if vim.lsp.buf_is_attached(buf, c.id) then return true end
  end
  return false
end
-- A client is listed once it has answered initialize: a score waits for
-- that and its diagnostics; the files after the first score find it listed.
local function report(label)
  local buf = vim.api.nvim_get_current_buf()
  if vim.bo[buf].filetype == "vok" then
    vim.wait(10000, function() return served(buf) and #vim.diagnostic.get(buf) > 0 end, 20)
  end
  local attached = served(buf)
  say("file", label, vim.bo[buf].filetype == "vok" and "vok" or "other",
      attached and "served" or "unserved")
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    say("diag", label, d.lnum + 1, d.col + 1, severities[d.severity], d.message)
  end
end
-- The first file is the one Neovim was started with, as a user does; the
-- others are opened with :edit.
for _, name in ipairs(vim.split(os.getenv("FILES"), " ")) do
  if vim.fn.bufname() ~= name then vim.cmd("edit " .. name) end
  report(name)
end
vim.cmd("edit edge11.txt")
vim.cmd("set filetype=vok")
report("edge11.txt after the fallback")
say("servers", #clients())
out:close()
vim.cmd("qall!")
'''

# vim.lsp.start as 0.8 has it, for running the 0.8 block on 0.7.
NEOVIM_START = r'''
if not vim.lsp.start then
  vim.g.do_filetype_lua = 1
  vim.lsp.start = function(config)
    local buf = vim.api.nvim_get_current_buf()
    for _, c in ipairs(vim.lsp.get_active_clients()) do
      if c.name == config.name and c.config.root_dir == config.root_dir then
        vim.lsp.buf_attach_client(buf, c.id)
        return c.id
      end
    end
    local id = vim.lsp.start_client(config)
    vim.lsp.buf_attach_client(buf, id)
    return id
  end
end
'''

EMACS_CHECK = r'''
(require 'seq)
(defvar check-lines nil)
(defun check-say (&rest fields)
  (push (mapconcat (lambda (f) (format "%s" f)) fields "\t") check-lines))
(defun check-report (label)
  ;; What the command loop does after the command that opened the file.
  (run-hooks 'post-command-hook)
  (let ((server (and (fboundp 'eglot-current-server) (eglot-current-server)))
        (found nil))
    (when server
      ;; What showing the buffer in a window does.
      (flymake-start)
      (let ((n 0))
        (while (and (< n 100) (null (flymake-diagnostics)))
          (accept-process-output nil 0.1)
          (setq n (1+ n))))
      (setq found (flymake-diagnostics)))
    (check-say "file" label (if (eq major-mode 'vok-mode) "vok" "other")
               (if server "served" "unserved"))
    (dolist (d found)
      (let ((beg (flymake-diagnostic-beg d))
            (text (flymake-diagnostic-text d)))
        (check-say "diag" label (line-number-at-pos beg)
                   (save-excursion (goto-char beg) (1+ (- beg (line-beginning-position))))
                   (string-remove-prefix "eglot-" (symbol-name (flymake-diagnostic-type d)))
                   (string-remove-prefix "vok: " text))))))
(dolist (name (split-string (getenv "FILES") " "))
  (find-file name)
  (check-report name))
(find-file "edge11.txt")
(call-interactively #'vok-mode)
(check-report "edge11.txt after the fallback")
(check-say "servers"
           (length (seq-uniq (delq nil (mapcar (lambda (b) (with-current-buffer b
                                                             (and (fboundp 'eglot-current-server)
                                                                  (eglot-current-server))))
                                               (buffer-list))))))
(let ((coding-system-for-write 'utf-8))
  (with-temp-file (getenv "OUT")
    (insert (mapconcat #'identity (reverse check-lines) "\n") "\n")))
(kill-emacs 0)
'''


def set_ups():
    """The blocks of the page by name; the fences must be closed."""
    with open(PAGE, encoding="utf-8") as f:
        page = f.read()
    found = {}
    for match in re.finditer(r"^<!-- set-up: (\S+) -->\n```\w+\n(.*?)^```$", page,
                             re.MULTILINE | re.DOTALL):
        found[match.group(1)] = match.group(2)
    return page, found


def expected(vok, folder, env, shown=lambda p: p["message"]):
    """What each file's editor should show: vok check's problems for the scores
    recognised and for edge11.txt once told, nothing for the rest; |shown|
    gives a problem's text as the editor shows it."""
    lines = []
    for label, name in [(n, n) for n in SCORES] + [(n, n) for n in OTHERS] + [
            (FALLBACK, "edge11.txt")]:
        served = name in SCORES or label == FALLBACK
        lines.append(("file", label, "vok" if served else "other",
                      "served" if served else "unserved"))
        if not served:
            continue
        done = subprocess.run([vok, "check", "--format", "json", name], cwd=folder, env=env,
                              capture_output=True, timeout=60)
        for row in done.stdout.decode().splitlines():
            p = json.loads(row)
            lines.append(("diag", label, str(p["line"]), str(p["column"]) if p["column"] else "*",
                          p["severity"], shown(p)))
    lines.append(("servers", "1"))
    return lines


def received(path, problems):
    """The editor's report, its diagnostics in a fixed order; a column that
    vok check does not give is not compared."""
    if not os.path.exists(path):
        problems.append("the editor wrote no report")
        return []
    with open(path, encoding="utf-8") as f:
        return [tuple(line.split("\t")) for line in f.read().splitlines()]


def compare(problems, got, wanted):
    wildcard = {(r[1], r[2], r[4], r[5]) for r in wanted if r[0] == "diag" and r[3] == "*"}
    got = [r if not (r[0] == "diag" and (r[1], r[2], r[4], r[5]) in wildcard)
           else r[:3] + ("*",) + r[4:] for r in got]

    def ordered(rows):
        # Files in order, each file's diagnostics sorted after it.
        out, block = [], []
        for r in rows:
            if r[0] == "diag":
                block.append(r)
            else:
                out += sorted(block)
                block = []
                out.append(r)
        return out + sorted(block)
    got, wanted = ordered(got), ordered(wanted)
    if got != wanted:
        problems.append("what the editor showed differs from vok check:\n      got " +
                        "\n          ".join(map(repr, got)) + "\n expected " +
                        "\n          ".join(map(repr, wanted)))


def scratch(vok):
    """A folder with the files, a home of its own, and vok first on the PATH."""
    folder = tempfile.mkdtemp(prefix="vok_editor_")
    for name, text in FILES.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    home = os.path.join(folder, ".home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_STATE_HOME=os.path.join(home, ".local", "state"),
               PATH=os.path.dirname(os.path.abspath(vok)) + os.pathsep + os.environ.get("PATH", ""),
               FILES=" ".join(list(SCORES) + list(OTHERS)),
               OUT=os.path.join(folder, ".report"))
    return folder, home, env


def neovim_case(vok, block, tally, what, stand_in=False):
    if not runner.require(tally, what, shutil.which("nvim"), "neovim"):
        return
    folder, home, env = scratch(vok)
    try:
        config = os.path.join(home, ".config", "nvim")
        os.makedirs(config)
        with open(os.path.join(config, "init.lua"), "w", encoding="utf-8") as f:
            f.write(block)
        with open(os.path.join(home, "check.lua"), "w") as f:
            f.write(NEOVIM_CHECK)
        with open(os.path.join(home, "start.lua"), "w") as f:
            f.write(NEOVIM_START)
        before = ["--cmd", "luafile " + os.path.join(home, "start.lua")] if stand_in else []
        done = subprocess.run(["nvim", "--headless"] + before +
                              ["song.txt", "-c", "luafile " + os.path.join(home, "check.lua")],
                              cwd=folder, env=env, capture_output=True, timeout=120,
                              stdin=subprocess.DEVNULL)
        problems = []
        got = received(env["OUT"], problems)
        if problems:
            problems.append(f"Neovim said {done.stdout + done.stderr!r:.600}")
        else:
            compare(problems, got, expected(vok, folder, env))
        tally.record(what, problems)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def emacs_has_eglot():
    if not shutil.which("emacs"):
        return False
    done = subprocess.run(["emacs", "--batch", "--eval",
                           "(progn (package-activate-all)"
                           " (kill-emacs (if (locate-library \"eglot\") 0 1)))"],
                          capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
    return done.returncode == 0


def emacs_case(vok, block, tally):
    what = "emacs: the documented set-up shows vok check's problems"
    if not runner.require(tally, what, emacs_has_eglot(), "emacs with eglot (elpa-eglot)"):
        return
    folder, home, env = scratch(vok)
    try:
        init = os.path.join(home, ".emacs.d", "init.el")
        os.makedirs(os.path.dirname(init))
        with open(init, "w", encoding="utf-8") as f:
            f.write(block)
        with open(os.path.join(home, "check.el"), "w") as f:
            f.write(EMACS_CHECK)
        # Batch mode neither activates the packages nor loads the init file,
        # which Emacs started by a user does, in this order.
        done = subprocess.run(["emacs", "--batch", "--eval", "(package-activate-all)",
                               "-l", init, "-l", os.path.join(home, "check.el")],
                              cwd=folder, env=env, capture_output=True, timeout=120,
                              stdin=subprocess.DEVNULL)
        problems = []
        got = received(env["OUT"], problems)
        if problems:
            problems.append(f"Emacs said {done.stdout + done.stderr!r:.600}")
        else:
            # Flymake shows the server's name and the problem's code before its text.
            compare(problems, got, expected(vok, folder, env,
                                            lambda p: f"vok [{p['code']}]: {p['message']}"))
        tally.record(what, problems)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def neovim_08_derived(old, new):
    """The 0.8 block is the 0.7 block without its vim.g.do_filetype_lua line
    and its `local vok_client` line, and with the FileType callback's body
    one call of vim.lsp.start with the table given to vim.lsp.start_client."""
    problems = []
    lines = old.splitlines()
    start = [i for i, line in enumerate(lines) if "vim.lsp.start_client(" in line]
    hook = [i for i, line in enumerate(lines) if "nvim_create_autocmd(" in line]
    if len(start) != 1 or len(hook) != 1 or lines[-1] != "end })":
        return ["the 0.7 block has not one start_client and one autocmd ending the block"]
    table = re.search(r"vim\.lsp\.start_client\((\{.*\})\)$", lines[start[0]])
    if not table:
        return ["the 0.7 block's start_client call is not one table on one line"]
    head = [line for line in lines[:hook[0] + 1]
            if line not in ("vim.g.do_filetype_lua = 1", "local vok_client")]
    wanted = head + ["  vim.lsp.start(" + table.group(1) + ")", lines[-1]]
    if len(head) != hook[0] - 1:
        problems.append("the 0.7 block lacks its do_filetype_lua or local vok_client line")
    if new.splitlines() != wanted:
        problems.append(f"the 0.8 block {new.splitlines()!r}\n    expected {wanted!r}")
    return problems


def read_only_cases(blocks, tally):
    """Helix's and VS Code's blocks, which nothing here can run."""
    problems = []
    try:
        import tomllib
    except ImportError:
        tomllib = None
    if tomllib is None:
        print("editor_setups: Python has no tomllib (3.11), so the Helix block is not read")
    else:
        try:
            helix = tomllib.loads(blocks.get("helix", ""))
            server = helix["language-server"]["vok"]
            language = helix["language"][0]
            if [server["command"]] + server["args"] != ["vok", "lsp"]:
                problems.append(f"helix: the server is {server!r}")
            if language["language-servers"] != ["vok"] or language["name"] != "vok":
                problems.append(f"helix: the language is {language!r}")
            globs = [t["glob"] for t in language["file-types"]]
            if not any(fnmatch.fnmatch("scores/song.txt", g) for g in globs):
                problems.append(f"helix: scores/song.txt is not matched by {globs!r}")
        except (tomllib.TOMLDecodeError, KeyError, IndexError, TypeError) as e:
            problems.append(f"helix: the block is not the TOML expected: {e!r}")
    try:
        settings = json.loads(blocks.get("vscode", ""))
        if settings != {"files.associations": {"**/scores/*.txt": "vok"}}:
            problems.append(f"vscode: the settings are {settings!r}")
    except json.JSONDecodeError as e:
        problems.append(f"vscode: the block is not JSON: {e}")
    tally.record("helix and vscode: the blocks read as TOML and JSON", problems)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    args = parser.parse_args()
    vok = os.path.abspath(args.vok)
    tally = runner.Tally("editor_setups", args.verbose)
    page, blocks = set_ups()
    names = ("neovim-0.7", "neovim-0.8", "emacs", "helix", "vscode")
    tally.record("the page has each set-up once",
                 [f"no block {n}" for n in names if n not in blocks] +
                 [f"{page.count('<!-- set-up: ' + n + ' -->')} blocks {n}" for n in names
                  if page.count("<!-- set-up: " + n + " -->") > 1])
    if "neovim-0.7" in blocks and "neovim-0.8" in blocks:
        tally.record("neovim: the 0.8 block is the 0.7 block less the lines said",
                     neovim_08_derived(blocks["neovim-0.7"], blocks["neovim-0.8"]))
    if "neovim-0.7" in blocks:
        neovim_case(vok, blocks["neovim-0.7"], tally,
                    "neovim: the documented 0.7 set-up shows vok check's problems")
    if "neovim-0.8" in blocks:
        neovim_case(vok, blocks["neovim-0.8"], tally,
                    "neovim: the documented 0.8 set-up shows vok check's problems", stand_in=True)
    if "emacs" in blocks:
        emacs_case(vok, blocks["emacs"], tally)
    read_only_cases(blocks, tally)
    tally.finish()


if __name__ == "__main__":
    main()
