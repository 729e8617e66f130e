"""vok lsp, the language server, held against real clients and a small one
written here: Debian's Neovim (headless, its built-in client) opens a score
with mistakes, receives the diagnostics, applies a code action, formats the
score and asks for completion; Emacs with eglot formats and completes too;
the small client tries what they cannot show: UTF-8 positions, incremental
changes, hovers, symbols, formatting and fix-all against vok check --fix,
completion, inlay hints and folding against the roll vok_compiler writes,
semantic tokens against vok check, nonsense messages, and the ends of a
session; and what a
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
               "actions: 2\n"
               "title: Write 'C' for 'c'\n")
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
                                          published[-1]["range"]["start"]["line"],
                                          published[-1]["code"]),
                   (last, 3, 1001, "more-problems"))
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
        # The server shows the é of the text that vok check escapes.
        whole = [(max(0, p["line"] - 1), levels[p["severity"]], p["code"],
                  p["message"].replace("\\xC3\\xA9", "\u00e9")) for p in map(json.loads, checked)]
        seen = [(d["range"]["start"]["line"], d["severity"], d["code"], d["message"]) for d in got]
        if got != wanted or seen != whole:
            expect(problems, f"after edit {version - 1}", got, wanted)
            expect(problems, f"after edit {version - 1}, as vok check has it", seen, whole)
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


def started(vok, wine=False, capabilities=None):
    """A client whose server has been sent initialize, its answer kept. Under
    Wine a server that ends before it answers, having said nothing with a
    failing status, was not started by Wine, and is started again as
    runner.run() does."""
    for attempt in range(runner.WINE_RETRIES + 1):
        client = Client(vok, wine)
        client.answer = client.request("initialize", {"capabilities": capabilities or {}})
        if client.answer is not None or not wine or attempt == runner.WINE_RETRIES:
            return client
        status = client.process.wait(timeout=10)
        if status == 0 or client.process.stderr.read():
            return client
        client.watchdog.cancel()
        runner.note_wine_retry(vok, ["lsp"], status)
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
                       [a["kind"] for a in answer["result"]] if method == "codeAction"
                       else answer["result"],
                       ["quickfix", "source.fixAll"] if method == "codeAction" else None)
    expect(problems, "a request after them", client.request("shutdown")["result"], None)
    client.notify("exit", {})
    expect(problems, "exit status", client.finish(), 0)
    tally.record("positions: 0 to 2^31 - 1, other numbers refused with -32602", problems)


def lifecycle_cases(vok, tally, wine=False):
    """A second initialize refused; after shutdown every request but exit
    refused and every notification dropped."""
    problems = []
    uri = "file:///tmp/song.txt"
    offered = {"general": {"positionEncodings": ["utf-8"]}}
    client = started(vok, wine, offered)
    expect(problems, "initialize", client.answer["result"]["capabilities"]["positionEncoding"],
           "utf-8")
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
    expect(problems, "the actions on the client's line 3", [a["title"] for a in actions],
           ["Write 'C' for 'c'", "Fix all that vok check --fix mends"])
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


# Scores with what vok check --fix mends, and what it leaves: each line end,
# accents, no line end at the end, a BOM, and a clean score (no edits).
FIX_SCORES = [
    "T\nc-2E-2\nC-2 E-2\nTRANSPOSE 5\nH-2\nC2\nC-2  \nC-2C-2\nE#2\nend\n",
    "\ufeffTune \u00e9t\u00e9\r\nc-2\tbar 1 \u00e9t\u00e9\r\nC-2E-2 \r\nEND\r\n",
    "T\rc-2\rEND\r",
    "T\nC-2\ttranspos\u00e9\ntranspose,3\nC-2melody\nFb2\nE-2",
    "Fast\ttempo 100 bpm, 4 rows per beat\nC-3\nE-3C-3\n\nEND\n",
    "T\nC-2\nEND\n",
    "T\nc-2\n" * 300 + "END\n",
    "",
]


def fixed_by_check(vok, text):
    """The text vok check --fix makes of |text|, as a file."""
    folder = tempfile.mkdtemp(prefix="vok_lsp_fix_")
    try:
        path = os.path.join(folder, "s.txt")
        with open(path, "wb") as f:
            f.write(text.encode())
        subprocess.run([vok, "check", "--fix", path], capture_output=True)
        with open(path, "rb") as f:
            return f.read().decode()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def formatting_cases(vok, tally):
    """textDocument/formatting and the source.fixAll action: edits that,
    applied, give the text vok check --fix writes; codes as check's JSON."""
    uri = "file:///tmp/fix.txt"
    for n, text in enumerate(FIX_SCORES):
        client = started(vok)
        client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "vok", "version": 1, "text": text}})
        published = client.receive()["params"]["diagnostics"]
        problems = []
        checked = subprocess.run([vok, "check", "--format", "json", "-"], input=text.encode(),
                                 capture_output=True).stdout.decode().splitlines()
        expect(problems, "the codes, as vok check has them", [d.get("code") for d in published],
               [json.loads(r)["code"] for r in checked])
        wanted = fixed_by_check(vok, text)
        edits = client.request("textDocument/formatting", {
            "textDocument": {"uri": uri}, "options": {"tabSize": 8, "insertSpaces": False}})["result"]
        expect(problems, "formatting applied", apply_edits(text, edits), wanted)
        if wanted == text:
            expect(problems, "no edits for what check leaves", edits, [])
        actions = client.request("textDocument/codeAction", {
            "textDocument": {"uri": uri}, "range": {"start": {"line": 0, "character": 0},
                                                   "end": {"line": 0, "character": 0}},
            "context": {"diagnostics": [], "only": ["source.fixAll"]}})["result"]
        expect(problems, "the kinds of actions asked for source.fixAll",
               [a["kind"] for a in actions], ["source.fixAll"] if wanted != text else [])
        for a in actions:
            expect(problems, "the fix-all action applied", apply_edits(text, a["edit"]["changes"][uri]),
                   wanted)
        close(client)
        tally.record(f"formatting and fix-all of score {n}: the text vok check --fix writes",
                     problems)


NAMES = ["G-1", "G#1", "A-1", "A#1", "B-1", "C-2", "C#2", "D-2", "D#2", "E-2", "F-2", "F#2",
         "G-2", "G#2", "A-2", "A#2", "B-2", "C-3", "C#3", "D-3", "D#3", "E-3", "F-3", "F#3",
         "G-3", "G#3", "A-3", "A#3", "B-3", "C-4"]
PITCHES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]


def completion_cases(vok, tally):
    """Completion at the start of a note line offers exactly the notes that
    vok check takes there under the TRANSPOSE in force, then TRANSPOSE, and
    END; within a line the notes alone, replacing what is typed of the token."""
    uri = "file:///tmp/complete.txt"
    names = [p + str(octave) for octave in range(10) for p in PITCHES]
    for amount in ("", "TRANSPOSE,5\n", "TRANSPOSE,-7\n", "TRANSPOSE,20\n", "TRANSPOSE,-20\n",
                   "TRANSPOSE,3\nTRANSPOSE,30\n", "TRANSPOSE,4\nC-2\nTRANSPOSE\n"):
        head = "T\n" + amount
        line = head.count("\n")
        text = head + "C-2\n\tbar 1\nEND\n"
        client = started(vok)
        client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "vok", "version": 1, "text": text}})
        client.receive()
        problems = []
        answer = client.request("textDocument/completion", {
            "textDocument": {"uri": uri}, "position": {"line": line, "character": 0}})["result"]
        labels = [i["label"] for i in answer["items"]]
        # Which names vok check takes, each on a line of its own under the same TRANSPOSE.
        trial = head + "".join(n + "\n" for n in names) + "END\n"
        checked = subprocess.run([vok, "check", "--format", "json", "-"], input=trial.encode(),
                                 capture_output=True).stdout.decode().splitlines()
        bad = {json.loads(r)["line"] - line - 1 for r in checked}
        taken = [n for i, n in enumerate(names) if i not in bad]
        expect(problems, "the notes offered, as vok check takes them", labels[:-2], taken)
        expect(problems, "then", labels[-2:], ["TRANSPOSE,", "END"])
        expect(problems, "the notes' order", sorted(answer["items"][:-2], key=lambda i: i["sortText"]),
               answer["items"][:-2])
        # Within the line, after 'C-2E': the notes alone, replacing the 'E'.
        client.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": 2},
            "contentChanges": [{"range": {"start": {"line": line, "character": 3},
                                          "end": {"line": line, "character": 3}}, "text": "E"}]})
        client.receive()
        answer = client.request("textDocument/completion", {
            "textDocument": {"uri": uri}, "position": {"line": line, "character": 4}})["result"]
        expect(problems, "within the line", [i["label"] for i in answer["items"]], taken)
        expect(problems, "the range replaced", {json.dumps(i["textEdit"]["range"], sort_keys=True)
                                                for i in answer["items"]},
               {json.dumps({"start": {"line": line, "character": 3},
                            "end": {"line": line, "character": 4}}, sort_keys=True)})
        for where, character in (("the header", (0, 0)), ("a remark", (line + 1, 3)),
                                 ("after END", (line + 3, 0))):
            answer = client.request("textDocument/completion", {
                "textDocument": {"uri": uri},
                "position": {"line": character[0], "character": character[1]}})["result"]
            expect(problems, where, answer["items"], [])
        close(client)
        tally.record(f"completion under {amount.strip() or 'no TRANSPOSE'!r}: the notes check takes",
                     problems)


def written(k):
    """The name of note k counted from G-1 (0), past the range as well."""
    semitone = 7 + 12 + k
    return PITCHES[semitone % 12] + str(semitone // 12) if 0 <= semitone < 120 else None


def generated_score(rng, lines=300):
    """A score without errors: notes, xxx, rests, TRANSPOSE lines, bar
    remarks among other remarks, accents; and the bar of each line."""
    out, bars, amount, bar = ["Song\tbar 99"], [None], 0, 0
    for _ in range(lines):
        choice = rng.random()
        if choice < 0.08:
            amount = rng.choice([a for a in range(-20, 21) if a])
            out.append(f"TRANSPOSE,{amount}" if rng.random() < 0.5 else f"TRANSPOSE, {amount} or so")
        else:
            tokens = []
            for _ in range(rng.choice([0, 1, 1, 2, 3])):
                name = None
                while name is None:
                    name = written(rng.randrange(30) - amount)
                tokens.append(name)
            if tokens and rng.random() < 0.15:
                tokens.insert(rng.randrange(len(tokens) + 1), "xxx")
            line = "".join(tokens)
            if rng.random() < 0.25:
                bar += 1
                line += f"\tbar {bar}" + rng.choice(["", " \u00e9t\u00e9", " x bar"])
            elif rng.random() < 0.1:
                line += rng.choice(["\tla bar\u00e9", "\tfoobar 7"])
            out.append(line)
        bars.append(bar)
    out.append("END")
    return "\n".join(out) + "\n", bars


def decoded(tokens, legend, text):
    """Semantic tokens as (line, character, text, type, modifiers)."""
    lines = client_lines(text)
    line = character = 0
    found = []
    for i in range(0, len(tokens), 5):
        delta_line, delta_start, length, kind, modifiers = tokens[i:i + 5]
        if delta_line:
            line, character = line + delta_line, delta_start
        else:
            character += delta_start
        found.append((line, character, lines[line][0][character:character + length],
                      legend["tokenTypes"][kind], modifiers))
    return found


def colour_cases(vok, compiler, tally):
    """Inlay hints held against the rows vok_compiler writes, semantic
    tokens against vok check's out-of-range notes, folding against the bar
    remarks, on generated scores."""
    rng = __import__("random").Random(5)
    uri = "file:///tmp/colour.txt"
    for n in range(3):
        text, bars = generated_score(rng)
        client = Client(vok)
        capabilities = client.request("initialize", {"capabilities": {}})["result"]["capabilities"]
        legend = capabilities["semanticTokensProvider"]["legend"]
        client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri, "languageId": "vok", "version": 1, "text": text}})
        problems = []
        expect(problems, "errors in a score without mistakes",
               [d for d in client.receive()["params"]["diagnostics"] if d["severity"] == 1], [])
        folder = tempfile.mkdtemp(prefix="vok_lsp_rows_")
        try:
            with open(os.path.join(folder, "song.txt"), "w", encoding="utf-8") as f:
                f.write(text)
            subprocess.run([compiler, "song.txt"], cwd=folder, capture_output=True, input=b"\n")
            with open(os.path.join(folder, "song.vok"), "rb") as f:
                rows = f.read().split(b"\n")[3:-2]
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        source = text.split("\n")
        whole = {"start": {"line": 0, "character": 0}, "end": {"line": len(source), "character": 0}}
        hints = client.request("textDocument/inlayHint", {"textDocument": {"uri": uri},
                                                          "range": whole})["result"]
        wanted, row, amount = [], 0, 0
        for number, line in enumerate(source[1:-2], 1):
            if line.startswith("TRANSPOSE"):
                amount = int(line[10:].split()[0])
                continue
            row += 1
            label = f"row {row}" + (f", bar {bars[number]}" if bars[number] else "")
            if amount:
                sounds = [NAMES[k] for k in range(30) if rows[row - 1][k // 6] & (0x20 >> (k % 6))]
                label += ": sounds " + " ".join(sounds) if sounds else ": sounds nothing"
            wanted.append(({"line": number, "character": len(line)}, label))
        expect(problems, "the rows of the roll vok_compiler writes", len(rows), row)
        expect(problems, "inlay hints", [(h["position"], h["label"]) for h in hints], wanted)
        # A range: the same hints, of its lines alone.
        part = client.request("textDocument/inlayHint", {"textDocument": {"uri": uri}, "range": {
            "start": {"line": 100, "character": 0}, "end": {"line": 150, "character": 0}}})["result"]
        expect(problems, "inlay hints of lines 100 to 150", part,
               [h for h in hints if 100 <= h["position"]["line"] <= 150])
        tokens = decoded(client.request("textDocument/semanticTokens/full", {
            "textDocument": {"uri": uri}})["result"]["data"], legend, text)
        kinds = {}
        for t in tokens:
            kinds.setdefault(t[3], set()).add(t[2])
        expect(problems, "the keywords", kinds.get("keyword"), {"TRANSPOSE", "END"})
        expect(problems, "the bars", kinds.get("label"), {f"bar {b}" for b in set(bars) if b})
        expect(problems, "xxx", kinds.get("operator"), {"xxx"})
        expect(problems, "no note out of range", [t for t in tokens if t[4]], [])
        notes = [t[:3] for t in tokens if t[3] == "enumMember"]
        expect(problems, "the notes", notes, [(number, i, line[i:i + 3])
                                              for number, line in enumerate(source[1:-2], 1)
                                              if not line.startswith("TRANSPOSE")
                                              for i in range(0, len(line.split("\t")[0]), 3)
                                              if line[i:i + 3] != "xxx"])
        part = client.request("textDocument/semanticTokens/range", {
            "textDocument": {"uri": uri}, "range": {"start": {"line": 100, "character": 0},
                                                   "end": {"line": 150, "character": 0}}})["result"]
        expect(problems, "semantic tokens of lines 100 to 150", decoded(part["data"], legend, text),
               [t for t in tokens if 100 <= t[0] <= 150])
        folds = client.request("textDocument/foldingRange", {"textDocument": {"uri": uri}})["result"]
        starts = [number for number, line in enumerate(source[1:-2], 1) if "\tbar " in line]
        ends = [b - 1 for b in starts[1:]] + [len(source) - 3]
        expect(problems, "folding by bar", [(f["startLine"], f["endLine"]) for f in folds],
               [(a, b) for a, b in zip(starts, ends) if b > a])
        close(client)
        tally.record(f"generated score {n}: inlay hints, tokens and folds as the roll and check have them",
                     problems)
    # Notes in and out of the range, each on a line of its own: marked out
    # of range where vok check says so.
    lines, amount = ["T"], 0
    for _ in range(400):
        if rng.random() < 0.05:
            amount = rng.choice([a for a in range(-20, 21) if a])
            lines.append(f"TRANSPOSE,{amount}")
        else:
            lines.append(rng.choice(PITCHES) + str(rng.randrange(10)))
    text = "\n".join(lines + ["END", ""])
    client, _ = opened(vok, text)
    legend = {"tokenTypes": ["enumMember", "operator", "keyword", "number", "comment", "label", "rest"]}
    tokens = decoded(client.request("textDocument/semanticTokens/full", {
        "textDocument": {"uri": "file:///tmp/many.txt"}})["result"]["data"], legend, text)
    close(client)
    checked = subprocess.run([vok, "check", "--format", "json", "-"], input=text.encode(),
                             capture_output=True).stdout.decode().splitlines()
    outside = [r["line"] - 1 for r in map(json.loads, checked)
               if r["code"] in ("out-of-range", "no-note-transposed")]
    problems = []
    expect(problems, "the notes marked out of range", [t[0] for t in tokens if t[4] == 1], outside)
    expect(problems, "notes in all", len([t for t in tokens if t[3] == "enumMember"]),
           len([line for line in lines[1:] if not line.startswith("TRANSPOSE")]))
    tally.record("semantic tokens: notes out of range where vok check finds them", problems)


NEOVIM_FORMAT_SCRIPT = r"""
local buf = vim.api.nvim_get_current_buf()
local id = vim.lsp.start_client({ name = "vok", cmd = { os.getenv("VOK"), "lsp" },
                                  root_dir = vim.fn.getcwd() })
vim.lsp.buf_attach_client(buf, id)
vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 1 end, 20)
local lines = {}
local client = vim.lsp.get_client_by_id(id)
local params = { textDocument = { uri = vim.uri_from_bufnr(buf) },
                 position = { line = 2, character = 0 } }
local answer = client.request_sync("textDocument/completion", params, 10000, buf)
local items = answer and answer.result and answer.result.items or {}
table.insert(lines, "completions: " .. #items .. ", first " .. (items[1] and items[1].label or "none"))
vim.lsp.buf.formatting_sync(nil, 10000)
vim.cmd("write")
local f = io.open(os.getenv("OUT"), "w")
f:write(table.concat(lines, "\n") .. "\n")
f:close()
vim.cmd("qall!")
"""


def neovim_format_case(vok, tally):
    """Neovim formats a score (its own request and edits) into what
    vok check --fix writes, and asks for completion under a TRANSPOSE."""
    what = "neovim: formatting as vok check --fix, completion"
    if not runner.require(tally, what, shutil.which("nvim"), "neovim"):
        return
    text = "Tune\nTRANSPOSE,5\nc-2E-2\tbar 1 \u00e9t\u00e9\nC-2  \nE#2\r\nend\n"
    folder = tempfile.mkdtemp(prefix="vok_lsp_")
    try:
        with open(os.path.join(folder, "song.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        with open(os.path.join(folder, "test.lua"), "w") as f:
            f.write(NEOVIM_FORMAT_SCRIPT)
        env = dict(os.environ, VOK=vok, OUT=os.path.join(folder, "out.txt"),
                   XDG_STATE_HOME=folder, XDG_DATA_HOME=folder, XDG_CONFIG_HOME=folder)
        done = subprocess.run(["nvim", "--headless", "-u", "NONE", "-i", "NONE", "-n",
                               "song.txt", "-c", "luafile test.lua"],
                              cwd=folder, env=env, capture_output=True, timeout=60,
                              stdin=subprocess.DEVNULL)
        problems = []
        out = os.path.join(folder, "out.txt")
        got = open(out).read() if os.path.exists(out) else f"nothing: {done.stderr!r:.300}"
        # Under TRANSPOSE,5 the lowest note written is D-1, which sounds G-1.
        expect(problems, "what Neovim received", got, "completions: 32, first D-1\n")
        with open(os.path.join(folder, "song.txt"), encoding="utf-8", newline="") as f:
            expect(problems, "the score Neovim formatted", f.read(), fixed_by_check(vok, text))
        tally.record(what, problems)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


EMACS_SCRIPT = r"""
(require 'eglot)
(add-hook 'project-find-functions (lambda (dir) (cons 'transient dir)))
(define-derived-mode vok-mode text-mode "vok")
(add-to-list 'eglot-server-programs `(vok-mode ,(getenv "VOK") "lsp"))
(find-file "song.txt")
(vok-mode)
(apply #'eglot (eglot--guess-contact))
(let ((n 0))
  (while (and (< n 100) (not (eglot-current-server)))
    (accept-process-output nil 0.1)
    (setq n (1+ n))))
(with-current-buffer "song.txt"
  (goto-char (point-min))
  (forward-line 2)
  (let* ((capf (eglot-completion-at-point))
         (names (all-completions "" (nth 2 capf))))
    (with-temp-file (getenv "OUT")
      (insert (format "completions: %d, from %s to %s\n"
                      (length names) (car names) (car (last names))))))
  (eglot-format-buffer)
  (save-buffer))
(kill-emacs 0)
"""


def emacs_case(vok, tally):
    """Emacs with eglot, headless: completion under a TRANSPOSE, and a score
    formatted into what vok check --fix writes."""
    what = "emacs: formatting as vok check --fix, completion"
    present = shutil.which("emacs") and subprocess.run(
        ["emacs", "--batch", "-q", "--eval", "(require 'eglot)"], capture_output=True,
        stdin=subprocess.DEVNULL, timeout=60).returncode == 0
    if not runner.require(tally, what, present, "emacs with eglot (elpa-eglot)"):
        return
    text = "Tune\nTRANSPOSE,5\nc-2E-2\tbar 1 \u00e9t\u00e9\nC-2  \nE#2\nend\n"
    folder = tempfile.mkdtemp(prefix="vok_lsp_")
    try:
        with open(os.path.join(folder, "song.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        with open(os.path.join(folder, "test.el"), "w") as f:
            f.write(EMACS_SCRIPT)
        out = os.path.join(folder, "out.txt")
        env = dict(os.environ, VOK=vok, OUT=out, HOME=folder)
        done = subprocess.run(["emacs", "--batch", "-q", "-l", "test.el"], cwd=folder, env=env,
                              capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
        problems = []
        got = open(out).read() if os.path.exists(out) else f"nothing: {done.stderr[-300:]!r}"
        # Under TRANSPOSE,5 the notes run from D-1 (G-1) to G-3 (C-4).
        expect(problems, "what Emacs received", got, "completions: 32, from D-1 to END\n")
        with open(os.path.join(folder, "song.txt"), encoding="utf-8", newline="") as f:
            expect(problems, "the score Emacs formatted", f.read(), fixed_by_check(vok, text))
        tally.record(what, problems)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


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
        formatting_cases(vok, tally)
        neovim_format_case(vok, tally)
        emacs_case(vok, tally)
        completion_cases(vok, tally)
        colour_cases(vok, os.path.abspath(options.program), tally)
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
