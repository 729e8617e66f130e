"""vok lsp, the language server, held against a real client and a small one
written here: Debian's Neovim (headless, its built-in client) opens a score
with mistakes, receives the diagnostics and applies a code action; the small
client tries what Neovim 0.7 cannot: UTF-8 positions, incremental changes,
hovers, symbols, nonsense messages, and the ends of a session; and what a
hostile client might send: bad Content-Length headers, deep nesting, numbers
that fit no position, requests after shutdown, and lone CR line ends. With
--wine (checks/windows) only the small client's hostile cases run.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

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

    def __init__(self, vok, wine=False):
        self.process = subprocess.Popen(([runner.wine_loader()] if wine else []) + [vok, "lsp"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.next_id = 0
        # A server that hangs is ended, so that the case fails instead of waiting.
        self.watchdog = threading.Timer(30, self.process.kill)
        self.watchdog.daemon = True
        self.watchdog.start()

    def raw(self, data):
        try:
            self.process.stdin.write(data)
            self.process.stdin.flush()
        except BrokenPipeError:
            pass  # the server is gone: what it did not answer tells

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
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        status = self.process.wait(timeout=10)
        self.watchdog.cancel()
        return status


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


def started(vok, wine=False):
    client = Client(vok, wine)
    client.request("initialize", {"capabilities": {}})
    return client


def nested(depth, inner="1"):
    return "[" * depth + inner + "]" * depth


def nesting_cases(vok, tally, wine=False):
    """A message nesting 100 levels is read; one level more is refused
    before it is parsed, with the id where the top of the message has one."""
    client = started(vok, wine)
    problems = []
    # (what, the body, the answer's id, its error code)
    cases = [
        ("100 levels", '{"jsonrpc":"2.0","id":1,"method":"frob","params":{"a":%s}}' % nested(98), 1,
         -32601),
        ("101 levels", '{"jsonrpc":"2.0","id":2,"method":"frob","params":{"a":%s}}' % nested(99), 2,
         -32600),
        ("100,000 levels in the parameters",
         '{"jsonrpc":"2.0","id":"deep","method":"frob","params":%s}' % nested(100000), "deep", -32600),
        ("100,000 levels in the id", '{"jsonrpc":"2.0","method":"frob","id":%s}' % nested(100000), None,
         -32600),
        ("100,000 levels of objects",
         '{"jsonrpc":"2.0","id":3,"method":"frob","params":' + '{"a":' * 100000 + '1' + '}' * 100001,
         3, -32600),
        ("brackets in a string are not nesting",
         '{"jsonrpc":"2.0","id":4,"method":"frob","params":{"a":"\\"%s"}}' % ("[{" * 300), 4, -32601),
    ]
    for what, body, id_, code in cases:
        data = body.encode()
        client.raw(b"Content-Length: %d\r\n\r\n" % len(data) + data)
        answer = client.receive() or {}
        expect(problems, what, (answer.get("id"), answer.get("error", {}).get("code")), (id_, code))
    expect(problems, "a request after them", client.request("shutdown"), {"jsonrpc": "2.0", "id": 2, "result": None})
    client.notify("exit", {})
    expect(problems, "exit status", client.finish(), 0)
    expect(problems, "what it said on standard error", client.process.stderr.read(), b"")
    tally.record("nesting: 100 levels read, deeper refused, the server goes on", problems)


def framing_cases(vok, tally, wine=False):
    """Content-Length as a plain decimal; after any other header the message
    is answered with an error and skipped, and the next one is read."""
    problems = []
    body = b'{"jsonrpc":"2.0","id":"lost","method":"shutdown"}'
    # (what, the header block, whether the message is read)
    cases = [
        ("-1", b"Content-Length: -1\r\n", False),
        ("2^64", b"Content-Length: 18446744073709551616\r\n", False),
        ("2^64 - 1", b"Content-Length: 18446744073709551615\r\n", False),
        ("+5", b"Content-Length: +%d\r\n" % len(body), False),
        ("a second space", b"Content-Length:  %d\r\n" % len(body), False),
        ("digits then x", b"Content-Length: %dx\r\n" % len(body), False),
        ("empty", b"Content-Length: \r\n", False),
        ("no value at all", b"Content-Length:\r\n", False),
        ("a hundred digits", b"Content-Length: " + b"9" * 100 + b"\r\n", False),
        ("one past 64 MiB", b"Content-Length: 67108865\r\n", False),
        ("no Content-Length", b"Content-Type: application/vscode-jsonrpc\r\n", False),
        ("two that differ", b"Content-Length: %d\r\nContent-Length: 3\r\n" % len(body), False),
        ("the usual", b"Content-Length: %d\r\n" % len(body), True),
        ("no space, lower case", b"content-length:%d\r\n" % len(body), True),
        ("leading zeros, LF alone, another field",
         b"Content-Type: application/vscode-jsonrpc; charset=utf-8\nContent-Length: 000%d\n" % len(body),
         True),
    ]
    for what, header, read in cases:
        client = started(vok, wine)
        ending = b"\n" if header.endswith(b"\n") and not header.endswith(b"\r\n") else b"\r\n"
        client.raw(header + ending + body)
        if not read:
            answer = client.receive() or {}
            expect(problems, f"{what}: the answer", (answer.get("id"), answer.get("error", {}).get("code")),
                   (None, -32700))
        answer = client.request("shutdown")
        if read:
            expect(problems, f"{what}: the message read", answer, {"jsonrpc": "2.0", "id": "lost", "result": None})
        else:
            expect(problems, f"{what}: the message after it", answer,
                   {"jsonrpc": "2.0", "id": 2, "result": None})
        client.notify("exit", {})
        expect(problems, f"{what}: exit status", client.finish(), 0)
    tally.record("framing: Content-Length a plain decimal, the next message read after a bad one",
                 problems)


def position_cases(vok, tally, wine=False):
    """Lines and characters from 0 to 2^31 - 1, as the protocol has them;
    other numbers answered with -32602."""
    client = started(vok, wine)
    uri = "file:///tmp/song.txt"
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "vok", "version": 1, "text": "Tune\nc-2\nEND\n"}})
    client.receive()
    problems = []
    largest = 2 ** 31 - 1
    # (what, line, character, the error code or None for an answer)
    cases = [("2^31 - 1", largest, largest, None), ("2^31", largest + 1, 0, -32602),
             ("character 2^31", 0, largest + 1, -32602), ("2^63 - 1", 2 ** 63 - 1, 0, -32602),
             ("2^64", 2 ** 64, 0, -32602), ("1e300", 1e300, 0, -32602), ("-1", -1, 0, -32602),
             ("1.5", 1.5, 0, -32602), ("a string", "1", 0, -32602), ("none", None, 0, -32602)]
    for what, line, character, code in cases:
        position = {"line": line, "character": character}
        if line is None:
            del position["line"]
        for method, params in [
                ("hover", {"position": position}),
                ("codeAction", {"range": {"start": {"line": 0, "character": 0}, "end": position},
                                "context": {"diagnostics": []}})]:
            params["textDocument"] = {"uri": uri}
            answer = client.request("textDocument/" + method, params)
            expect(problems, f"{method} at {what}", answer.get("error", {}).get("code"), code)
            if code is None:
                expect(problems, f"{method} at {what}: the answer",
                       len(answer["result"]) if method == "codeAction" else answer["result"],
                       1 if method == "codeAction" else None)
    expect(problems, "a request after them", client.request("shutdown")["result"], None)
    client.notify("exit", {})
    expect(problems, "exit status", client.finish(), 0)
    tally.record("positions: 0 to 2^31 - 1, other numbers refused with -32602", problems)


def lifecycle_cases(vok, tally, wine=False):
    """A second initialize refused; after shutdown every request but exit
    refused and every notification dropped."""
    client = Client(vok, wine)
    problems = []
    uri = "file:///tmp/song.txt"
    offered = {"general": {"positionEncodings": ["utf-8"]}}
    expect(problems, "initialize", client.request("initialize", {"capabilities": offered})
           ["result"]["capabilities"]["positionEncoding"], "utf-8")
    again = client.request("initialize", {"capabilities": {}})
    expect(problems, "a second initialize", (again.get("id"), again.get("error", {}).get("code")), (2, -32600))
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "vok", "version": 1, "text": "Tune\n\u00e9\tbar 1\nEND\n"}})
    client.receive()
    symbols = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})["result"]
    expect(problems, "the first encoding still in force", symbols[0]["range"]["end"]["character"], 8)
    expect(problems, "shutdown", client.request("shutdown")["result"], None)
    for method in ("textDocument/hover", "textDocument/documentSymbol", "shutdown", "initialize",
                   "frob/nicate"):
        params = {"textDocument": {"uri": uri}, "position": {"line": 1, "character": 0}}
        client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 2},
                                                 "contentChanges": [{"text": "T\nH-2\n"}]})
        answer = client.request(method, params)
        expect(problems, f"{method} after shutdown, the answer to it",
               (answer.get("id"), answer.get("error", {}).get("code")), (client.next_id, -32600))
    client.notify("exit", {})
    expect(problems, "exit status", client.finish(), 0)
    expect(problems, "nothing more sent", client.process.stdout.read(), b"")
    tally.record("lifecycle: one initialize, nothing but exit after shutdown", problems)


def client_lines(text):
    """The lines of a text as the protocol counts them: LF, CR LF and CR end one."""
    lines, start, i = [], 0, 0
    while i < len(text):
        if text[i] in "\r\n":
            end = i + 2 if text[i:i + 2] == "\r\n" else i + 1
            lines.append((text[start:i], text[i:end]))
            start = i = end
        else:
            i += 1
    lines.append((text[start:], ""))
    return lines


def apply_edits(text, edits):
    """Applies LSP text edits (UTF-16 positions, all in the first plane here)."""
    lines = client_lines(text)
    offsets, at = [], 0
    for line, end in lines:
        offsets.append(at)
        at += len(line) + len(end)

    def offset(position):
        line = lines[position["line"]][0]
        return offsets[position["line"]] + min(position["character"], len(line))
    for e in sorted(edits, key=lambda e: offset(e["range"]["start"]), reverse=True):
        text = text[:offset(e["range"]["start"])] + e["newText"] + text[offset(e["range"]["end"]):]
    return text


def line_end_cases(vok, tally, wine=False):
    """A lone CR ends a line for positions, as CR LF and LF do, while the
    check still says it cuts the line; diagnostics, edits, symbols, hovers
    and changes all count lines as the client does."""
    uri = "file:///tmp/song.txt"
    problems = []
    # Line 3 of the check (c-2E-2) is the client's line 4 after the lone CR.
    text = "Tune\r\nC-2\rcut\nc-2E-2\tbar 3\r\nTRANSPOSE,2\rE-2\nE-2\tbar 5\nEND\n"
    client = started(vok, wine)
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "vok", "version": 1, "text": text}})
    published = client.receive()["params"]["diagnostics"]

    def where(r):
        return (r["start"]["line"], r["start"]["character"], r["end"]["line"], r["end"]["character"])
    expect(problems, "diagnostics", sorted((where(d["range"]), d["message"][:12]) for d in published),
           [((1, 3, 2, 0), "a CR cuts th"), ((3, 0, 3, 3), "'c-2' is not"), ((4, 11, 5, 0), "a CR cuts th")])
    actions = client.request("textDocument/codeAction", {
        "textDocument": {"uri": uri}, "range": {"start": {"line": 3, "character": 0},
                                               "end": {"line": 3, "character": 0}},
        "context": {"diagnostics": []}})["result"]
    expect(problems, "the actions on the client's line 3", [a["title"][:10] for a in actions], ["Fix: 'c-2'"])
    if actions:
        expect(problems, "the text the action makes", apply_edits(text, actions[0]["edit"]["changes"][uri]),
               text.replace("c-2E-2", "C-2E-2"))
    symbols = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})["result"]
    expect(problems, "symbols", [(s["name"], where(s["range"])) for s in symbols],
           [("bar 3", (3, 0, 3, 12)), ("bar 5", (6, 0, 6, 9))])
    # The check reads no further than a CR: what comes after it is no note.
    for line, wanted in [(6, "'E-2' at TRANSPOSE +2 sounds as F#2, row 3"), (5, None), (2, None),
                         (1, "'C-2' sounds as C-2, row 1")]:
        hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                      "position": {"line": line, "character": 1}})
        expect(problems, f"a hover on the client's line {line}",
               hover["result"] and hover["result"]["contents"]["value"], wanted)
    # The client's line 4 mended by an incremental change.
    client.notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": 2},
        "contentChanges": [{"range": {"start": {"line": 3, "character": 0},
                                      "end": {"line": 3, "character": 1}}, "text": "C"}]})
    published = client.receive()["params"]["diagnostics"]
    expect(problems, "after a change on the client's line 3", [d["message"][:12] for d in published],
           ["a CR cuts th", "a CR cuts th"])
    # A change that takes the lone CRs away.
    client.notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": 3},
        "contentChanges": [{"range": {"start": {"line": 4, "character": 11},
                                      "end": {"line": 5, "character": 0}}, "text": "\n"},
                           {"range": {"start": {"line": 1, "character": 3},
                                      "end": {"line": 2, "character": 3}}, "text": ""}]})
    expect(problems, "after the lone CRs are taken away", client.receive()["params"]["diagnostics"], [])
    expect(problems, "shutdown", client.request("shutdown")["result"], None)
    client.notify("exit", {})
    expect(problems, "exit status", client.finish(), 0)
    tally.record("line ends: LF, CR LF and a lone CR each end a line for positions", problems)


def symbol_memory_case(vok, tally):
    """documentSymbol in a few hundred bytes a symbol at most: the peak
    memory of a session that asks for 50,000 symbols, against one that
    does not."""
    count = 50000
    text = "Tune\n" + "".join(f"C-2\tbar {n}\n" for n in range(1, count + 1)) + "END\n"
    uri = "file:///tmp/song.txt"
    peaks = []
    problems = []
    for ask in (False, True):
        client = started(vok)
        client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "vok", "version": 1, "text": text}})
        client.receive()
        if ask:
            symbols = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})["result"]
            expect(problems, "the symbols", (len(symbols), symbols[-1]["name"], symbols[-1]["range"]["start"]),
                   (count, f"bar {count}", {"line": count, "character": 0}))
        client.request("shutdown")
        client.notify("exit", {})
        client.process.stdin.close()
        _, status, usage = os.wait4(client.process.pid, 0)
        client.watchdog.cancel()
        client.process.returncode = os.waitstatus_to_exitcode(status)
        peaks.append(usage.ru_maxrss * 1024)
    growth = peaks[1] - peaks[0]
    if growth > count * 300:
        problems.append(f"the symbols took {growth / count:.0f} bytes each at the peak")
    tally.record("documentSymbol: at most 300 bytes a symbol", problems)


def comb_case(vok, tally):
    # A note struck again too soon for the comb is a warning at the second
    # note, and its fix a code action that moves it a row later.
    uri = "file:///tmp/fast.txt"
    client = Client(vok)
    client.request("initialize", {"capabilities": {}})
    client.notify("initialized", {})
    client.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "vok", "version": 1,
        "text": "Fast\ttempo 100 bpm, 4 rows per beat\nC-3\nE-3C-3\n\nEND\n"}})
    published = client.receive()["params"]["diagnostics"]
    problems = []
    expect(problems, "diagnostics",
           [(d["range"]["start"], d["range"]["end"], d["severity"], d["message"]) for d in published],
           [({"line": 2, "character": 3}, {"line": 2, "character": 6}, 2,
             "C-3 sounds again 2 mm after the last one; the comb needs 4 mm")])
    actions = client.request("textDocument/codeAction", {
        "textDocument": {"uri": uri}, "range": {"start": {"line": 2, "character": 0},
                                               "end": {"line": 2, "character": 0}},
        "context": {"diagnostics": []}})["result"]
    edits = actions[0]["edit"]["changes"][uri] if actions else []
    expect(problems, "the fix's edits", sorted((e["range"]["start"]["line"], e["range"]["start"]["character"],
                                                e["range"]["end"]["character"], e["newText"]) for e in edits),
           [(2, 3, 6, ""), (3, 0, 0, "C-3")])
    client.request("shutdown")
    client.notify("exit", {})
    client.finish()
    tally.record("a note struck again too soon: a warning, and a code action that moves it", problems)


def documents_memory_case(vok, tally):
    """Many documents open, each costing about what it holds: the peak
    memory of a session that opens 4,000 small scores, against one that opens
    one."""
    count = 4000
    peaks = []
    problems = []
    for documents in (1, count):
        client = started(vok)
        for n in range(documents):
            client.notify("textDocument/didOpen", {"textDocument": {
                "uri": f"file:///tmp/song{n}.txt", "languageId": "vok", "version": 1,
                "text": "Tune\nC-2 X\nEND\n"}})
            told = client.receive()
            if n + 1 == documents:
                expect(problems, "the last document's problems",
                       told and (told["params"]["uri"], len(told["params"]["diagnostics"])),
                       (f"file:///tmp/song{n}.txt", 1))
        client.request("shutdown")
        client.notify("exit", {})
        client.process.stdin.close()
        _, status, usage = os.wait4(client.process.pid, 0)
        client.watchdog.cancel()
        client.process.returncode = os.waitstatus_to_exitcode(status)
        peaks.append(usage.ru_maxrss * 1024)
    growth = peaks[1] - peaks[0]
    if growth > count * 16384:
        problems.append(f"each document took {growth / count:.0f} bytes at the peak")
    tally.record("documents: at most 16 KiB each of a small score", problems)


def main():
    parser = runner.arguments(__doc__)
    parser.add_argument("--vok", required=True)
    options = parser.parse_args()
    tally = runner.Tally("vok_lsp" + ("_windows" if options.wine else ""), options.verbose)
    vok = os.path.abspath(options.vok)
    if not options.wine:
        neovim_case(vok, os.path.abspath(options.program), tally)
        session_cases(vok, tally)
        cap_cases(vok, tally)
        random_edit_cases(vok, tally)
        nonsense_cases(vok, tally)
        comb_case(vok, tally)
        symbol_memory_case(vok, tally)
        documents_memory_case(vok, tally)
    for cases in (nesting_cases, framing_cases, position_cases, lifecycle_cases, line_end_cases):
        try:
            cases(vok, tally, options.wine)
        except (TypeError, KeyError, IndexError, AttributeError, OSError) as e:
            tally.record(cases.__name__, [f"the case broke off: {e!r:.300}"])
    tally.finish()


if __name__ == "__main__":
    main()
