"""vok lsp, the language server, held against a real client and a small one
written here: Debian's Neovim (headless, its built-in client) opens a score
with mistakes, receives the diagnostics and applies a code action; the small
client tries what Neovim 0.7 cannot: UTF-8 positions, incremental changes,
hovers, symbols, nonsense messages, and the ends of a session.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import runner  # noqa: E402

SCORE = "Tune\nc-2E-2\tbar 1\nTRANSPOSE,2\nC-2\tbar 2 \u00e9t\u00e9\nH-2\n"

NEOVIM_SCRIPT = r'''
local buf = vim.api.nvim_get_current_buf()
local id = vim.lsp.start_client({ name = "vok", cmd = { os.getenv("VOK"), "lsp" },
                                  root_dir = vim.fn.getcwd() })
vim.lsp.buf_attach_client(buf, id)
vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 3 end, 20)
local lines = {}
for _, d in ipairs(vim.diagnostic.get(buf)) do
  table.insert(lines, string.format("%d:%d-%d: %s", d.lnum + 1, d.col + 1, d.end_col + 1, d.message))
end
table.sort(lines)
local client = vim.lsp.get_client_by_id(id)
local params = { textDocument = { uri = vim.uri_from_bufnr(buf) },
                 range = { start = { line = 1, character = 0 }, ["end"] = { line = 1, character = 0 } },
                 context = { diagnostics = {} } }
local answer = client.request_sync("textDocument/codeAction", params, 10000, buf)
local actions = answer and answer.result or {}
table.insert(lines, "actions: " .. #actions)
if actions[1] then
  table.insert(lines, "title: " .. actions[1].title)
  vim.lsp.util.apply_workspace_edit(actions[1].edit, "utf-16")
end
vim.cmd("write")
local f = io.open(os.getenv("OUT"), "w")
f:write(table.concat(lines, "\n") .. "\n")
f:close()
vim.cmd("qall!")
'''


class Client:
    """A small protocol client: messages out, messages in."""

    def __init__(self, vok):
        self.process = subprocess.Popen([vok, "lsp"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.next_id = 0

    def raw(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def request(self, method, params=None):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params or {}})
        return self.receive()

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def receive(self):
        length = None
        while True:
            line = self.process.stdout.readline()
            if not line:
                return None
            if line in (b"\r\n", b"\n"):
                break
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return json.loads(self.process.stdout.read(length))

    def finish(self):
        self.process.stdin.close()
        return self.process.wait(timeout=10)


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: {got!r:.600}\n    expected {wanted!r:.600}")


def neovim_case(vok, compiler, tally):
    if not runner.require(tally, "neovim: diagnostics and a code action", shutil.which("nvim"),
                          "neovim"):
        return
    folder = tempfile.mkdtemp(prefix="vok_lsp_")
    try:
        with open(os.path.join(folder, "song.txt"), "w", encoding="utf-8") as f:
            f.write(SCORE)
        with open(os.path.join(folder, "test.lua"), "w") as f:
            f.write(NEOVIM_SCRIPT)
        env = dict(os.environ, VOK=vok, OUT=os.path.join(folder, "out.txt"),
                   XDG_STATE_HOME=folder, XDG_DATA_HOME=folder, XDG_CONFIG_HOME=folder)
        done = subprocess.run(["nvim", "--headless", "-u", "NONE", "-i", "NONE", "-n",
                               "song.txt", "-c", "luafile test.lua"],
                              cwd=folder, env=env, capture_output=True, timeout=60,
                              stdin=subprocess.DEVNULL)
        problems = []
        got = open(os.path.join(folder, "out.txt")).read() if os.path.exists(
            os.path.join(folder, "out.txt")) else f"nothing: {done.stderr!r:.300}"
        expect(problems, "what Neovim received", got,
               "2:1-4: 'c-2' is not a note: pitch letters are capitals, as in 'C-2'\n"
               "5:1-4: 'H-2' is not a note: the pitch letters run from A to G\n"
               "5:1-4: no END line: the score must end with a line that reads END\n"
               "actions: 1\n"
               "title: Fix: 'c-2' is not a note: pitch letters are capitals, as in 'C-2'\n")
        with open(os.path.join(folder, "song.txt"), encoding="utf-8") as f:
            expect(problems, "the score after the code action", f.read(),
                   SCORE.replace("c-2E-2", "C-2E-2"))
        tally.record("neovim: diagnostics and a code action", problems)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def session_cases(vok, tally):
    uri = "file:///tmp/song.txt"
    for encoding in ("utf-16", "utf-8"):
        client = Client(vok)
        offered = {"general": {"positionEncodings": ["utf-8", "utf-16"]}} if encoding == "utf-8" else {}
        answer = client.request("initialize", {"capabilities": offered})
        problems = []
        expect(problems, "encoding", answer["result"]["capabilities"]["positionEncoding"], encoding)
        client.notify("initialized", {})
        client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "vok", "version": 1, "text": SCORE + "END\n"}})
        published = client.receive()["params"]["diagnostics"]
        expect(problems, "diagnostics", [(d["range"]["start"]["line"], d["message"][:5]) for d in published],
               [(1, "'c-2'"), (4, "'H-2'")])
        symbols = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})["result"]
        expect(problems, "symbols", [(s["name"], s["range"]["start"]["line"]) for s in symbols],
               [("bar 1", 1), ("bar 2", 3)])
        # "C-2\tbar 2 été" is 15 bytes and 13 UTF-16 code units.
        expect(problems, "the end of a line with accents", symbols[1]["range"]["end"]["character"],
               15 if encoding == "utf-8" else 13)
        hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                      "position": {"line": 3, "character": 1}})
        expect(problems, "hover on a note", hover["result"]["contents"]["value"],
               "'C-2' at TRANSPOSE +2 sounds as D-2, row 2")
        hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                      "position": {"line": 2, "character": 3}})
        expect(problems, "hover on TRANSPOSE", hover["result"]["contents"]["value"],
               "TRANSPOSE: the lines below sound +2 semitones")
        # An incremental change mends line 2; a full one takes the H-2 away.
        client.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": 2},
            "contentChanges": [{"range": {"start": {"line": 1, "character": 0},
                                          "end": {"line": 1, "character": 1}}, "text": "C"}]})
        published = client.receive()["params"]["diagnostics"]
        expect(problems, "after an incremental change", [d["message"][:5] for d in published], ["'H-2'"])
        client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 3},
                                                 "contentChanges": [{"text": "T\nC-2\nEND\n"}]})
        expect(problems, "after a full change", client.receive()["params"]["diagnostics"], [])
        actions = client.request("textDocument/codeAction", {
            "textDocument": {"uri": uri}, "range": {"start": {"line": 0, "character": 0},
                                                   "end": {"line": 9, "character": 0}},
            "context": {"diagnostics": []}})
        expect(problems, "no actions for a clean score", actions["result"], [])
        expect(problems, "shutdown", client.request("shutdown")["result"], None)
        client.notify("exit", {})
        expect(problems, "exit status after shutdown", client.finish(), 0)
        tally.record(f"session in {encoding}: diagnostics, symbols, hovers, changes, the end",
                     problems)


def opened(vok, text):
    """A client that has opened |text|, and the diagnostics it received."""
    client = Client(vok)
    client.request("initialize", {"capabilities": {}})
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": "file:///tmp/many.txt", "languageId": "vok", "version": 1, "text": text}})
    return client, client.receive()["params"]["diagnostics"]


def close(client):
    client.request("shutdown")
    client.notify("exit", {})
    client.finish()


def cap_cases(vok, tally):
    # N lines of 'H-2' are N problems, on lines 2 to N + 1 (from 0: 1 to N).
    for count, sent, last in ((999, 999, None), (1000, 1000, None),
                              (1001, 1001, "and 1 more problem"),
                              (1002, 1001, "and 2 more problems"),
                              (2235, 1001, "and 1,235 more problems"),
                              (101_000, 1001, "and 100,000 more problems")):
        client, published = opened(vok, "T\n" + "H-2\n" * count + "END\n")
        close(client)
        problems = []
        expect(problems, "diagnostics sent", len(published), sent)
        expect(problems, "the problems sent, in order",
               [(d["range"]["start"]["line"], d["severity"]) for d in published[:1000]],
               [(line, 1) for line in range(1, min(count, 1000) + 1)])
        if last:
            expect(problems, "the last", (published[-1]["message"], published[-1]["severity"],
                                          published[-1]["range"]["start"]["line"]),
                   (last, 3, 1001))
        else:
            expect(problems, "the last", published[-1]["message"][:5], "'H-2'")
        tally.record(f"{count} problems: {sent} diagnostics sent, the last {last!r}", problems)


def random_edit_cases(vok, tally):
    """Many edits, each answered by the diagnostics a fresh opening of the
    new text gets."""
    rng = __import__("random").Random(11)
    pieces = ["C-2", "H-2\n", "TRANSPOSE,5\n", "TRANSPOSE,-3\n", "TRANSPOSE\n", "END\n", "\n",
              "\tbar 3\n", "C-5\n", "c-2", "x", "\u00e9t\u00e9", ""]
    lines = ["T"] + [rng.choice(["C-2E-2", "D-3", "H-2", "TRANSPOSE,2", "\tbar 1", "G-1", "C-4"])
                     for _ in range(600)] + ["END", ""]
    text = "\n".join(lines)
    client, _ = opened(vok, text)
    problems = []
    for version in range(2, 60):
        rows = text.split("\n")
        first = rng.randrange(len(rows))
        last = min(len(rows) - 1, first + rng.choice([0, 0, 0, 1, 5, 200]))
        start = {"line": first, "character": rng.randrange(len(rows[first]) + 1)}
        end = {"line": last, "character": rng.randrange(len(rows[last]) + 1)}
        if (last, end["character"]) < (first, start["character"]):
            end = start
        new = "".join(rng.choice(pieces) for _ in range(rng.choice([1, 1, 2, 8])))
        client.notify("textDocument/didChange", {
            "textDocument": {"uri": "file:///tmp/many.txt", "version": version},
            "contentChanges": [{"range": {"start": start, "end": end}, "text": new}]})
        got = client.receive()["params"]["diagnostics"]
        # The same change made here; characters are UTF-16 units, which é is one of.
        offset = lambda at: sum(len(r) + 1 for r in rows[:at["line"]]) + at["character"]
        text = text[:offset(start)] + new + text[offset(end):]
        fresh, wanted = opened(vok, text)
        close(fresh)
        checked = subprocess.run([vok, "check", "--format", "json", "-"], input=text.encode(),
                                 capture_output=True).stdout.decode().splitlines()
        levels = {"error": 1, "warning": 2, "note": 3}
        whole = [(max(0, p["line"] - 1), levels[p["severity"]], p["message"])
                 for p in map(json.loads, checked)]
        if got != wanted or [(d["range"]["start"]["line"], d["severity"], d["message"])
                             for d in got] != whole:
            expect(problems, f"after edit {version - 1}", got, wanted)
            expect(problems, f"after edit {version - 1}, as vok check has it",
                   [(d["range"]["start"]["line"], d["severity"], d["message"]) for d in got], whole)
            break
    close(client)
    tally.record("59 random edits: each answered as a fresh opening of the text is", problems)


def nonsense_cases(vok, tally):
    client = Client(vok)
    client.request("initialize", {"capabilities": {}})
    problems = []
    client.raw(b"Content-Length: 6\r\n\r\n{nope}")
    expect(problems, "not JSON", client.receive()["error"]["code"], -32700)
    client.raw(b"Content-Length: 2\r\n\r\n[]")
    expect(problems, "an array", client.receive()["error"]["code"], -32600)
    expect(problems, "an unknown method", client.request("frob/nicate")["error"]["code"], -32601)
    answer = client.request("textDocument/hover", {"position": "here"})
    expect(problems, "parameters of the wrong kind", answer.get("error", {}).get("code"), -32602)
    client.notify("textDocument/didOpen", {"textDocument": 5})
    client.raw(b"Content-Length: 99999999999\r\n\r\n{}")
    client.process.stdin.close()
    status = client.process.wait(timeout=10)
    expect(problems, "exit status when the client goes without shutdown", status, 1)
    expect(problems, "what it said on standard error", client.process.stderr.read(), b"")
    tally.record("nonsense: a clear error for each, never a crash", problems)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("vok_lsp", options.verbose)
    vok = os.path.abspath(options.vok)
    neovim_case(vok, os.path.abspath(options.program), tally)
    session_cases(vok, tally)
    cap_cases(vok, tally)
    random_edit_cases(vok, tally)
    nonsense_cases(vok, tally)
    tally.finish()


if __name__ == "__main__":
    main()
