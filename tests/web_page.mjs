// The page in a real browser: headless Chromium (Debian's, found on PATH or in
// $CHROMIUM), driven by playwright-core, against the page built by web/build,
// served from this machine. It types a score with mistakes and checks the
// marks and messages, fixes them, downloads the roll and compares it byte for
// byte with what vok_compiler writes, opens a roll and gets its score, drops a
// MIDI file, plays and stops, and times the check and redraw of 2,000 lines.
//
//   node tests/web_page.mjs --page web/dist --program build/vok_compiler --vok build/vok
//        [--screenshot docs/web.png]
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium } from "../web/node_modules/playwright-core/index.mjs";

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const page_folder = path.resolve(options.page || "web/dist");
const compiler = path.resolve(options.program);
const vokProgram = path.resolve(options.vok);
let passed = 0;
let failed = 0;
function record(name, problems) {
  if (problems.length) {
    failed++;
    console.log(`FAIL ${name}`);
    for (const p of problems) console.log(`    ${p}`);
  } else {
    passed++;
    console.log(`ok   ${name}`);
  }
}

// The holes a picture draws, as "ROW:NOTE" in the order drawn, read from
// the places of its paths' dots (a move, absolute for a path's first dot and
// relative after, and h0): the lane gives the note, the height the row,
// counted from the picture's first row.
const NAMES = ["G-", "G#", "A-", "A#", "B-", "C-", "C#", "D-", "D#", "E-", "F-", "F#"];
function pictureHoles(svg) {
  const first = +/data-first-row="(\d+)"/.exec(svg)[1];
  const holes = [];
  for (const p of svg.matchAll(/<path data-row="\d+" d="([^"]*)"/g)) {
    let x = 0;
    let y = 0;
    for (const m of p[1].matchAll(/([Mm])(-?\d+) (-?\d+)h0/g)) {
      [x, y] = m[1] === "M" ? [+m[2], +m[3]] : [x + +m[2], y + +m[3]];
      const k = (x - 56) / 16;
      holes.push(`${first + (y - 70) / 12}:${NAMES[k % 12]}${Math.floor((k + 7) / 12) + 1}`);
    }
  }
  return holes;
}

// What vok_compiler writes for a score, run as a user runs it.
// Ready as a user sees it: the problems of the score open are listed.
const ready = (p, timeout) =>
  p.getByText(/^None: vok_compiler converts this score\.$|^Line \d+/).first().waitFor({ timeout });

// The score's editor, found as a user finds it: the text box named "Score".
// Its whole text (which the editor shows only in part), a whole score put in
// at once and the cursor are read and set through the editor's own view of
// that box, reached from it; everything else goes through roles, labels
// and what the page shows.
const scoreBox = (p) => p.getByRole("textbox", { name: "Score", exact: true });
const textOf = (p) => scoreBox(p).evaluate((box) => box.cmTile.root.view.state.doc.toString());
const setText = (p, text) => scoreBox(p).evaluate((box, t) => {
  const v = box.cmTile.root.view;
  v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: t } });
}, text);
// Replaces |remove| characters at the end of the text (at its start where
// |atStart|) with |insert|.
const editText = (p, { remove = 0, insert = "", atStart = false }) => scoreBox(p).evaluate((box, e) => {
  const v = box.cmTile.root.view;
  const from = e.atStart ? 0 : v.state.doc.length - e.remove;
  v.dispatch({ changes: { from, to: from + e.remove, insert: e.insert } });
}, { remove, insert, atStart });
const lineText = (p, n) => scoreBox(p).evaluate((box, l) => box.cmTile.root.view.state.doc.line(l).text, n);
const cursorLineOf = (p) => scoreBox(p).evaluate((box) => {
  const v = box.cmTile.root.view;
  return v.state.doc.lineAt(v.state.selection.main.head).number;
});
const placeCursorOn = (p, n) => scoreBox(p).evaluate((box, l) => {
  const v = box.cmTile.root.view;
  v.dispatch({ selection: { anchor: v.state.doc.line(l).from } });
}, n);
// Until |test| says yes, polled from here (page.waitForFunction takes a
// promise for a yes), for as long as a busy machine needs.
async function until(test, ms = 5000) {
  for (const end = Date.now() + ms; Date.now() < end;) {
    if (await test().catch(() => false)) return true;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return false;
}

// The page's module, loaded into the page by the test itself (the page
// ships nothing for tests): window.testVok, the calls vok_module.js offers.
const moduleSource = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "..", "web", "vok_module.js"), "utf8")
  .replace(/^export /gm, "");
async function withVok(p) {
  if (await p.evaluate(() => !!window.testVok)) return;
  await p.addScriptTag({ type: "module",
                         content: `${moduleSource}\nwindow.testVok = await loadVok(await (await fetch("vok.wasm")).arrayBuffer());` });
  await p.waitForFunction(() => !!window.testVok);
}

function compiled(score) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vok_web_"));
  fs.writeFileSync(path.join(folder, "song.txt"), score);
  spawnSync(compiler, ["song.txt"], { cwd: folder, input: "\n" });
  const roll = fs.existsSync(path.join(folder, "song.vok")) ? fs.readFileSync(path.join(folder, "song.vok")) : null;
  fs.rmSync(folder, { recursive: true, force: true });
  return roll;
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`]).stdout.toString().trim();
    if (found) return found;
  }
  throw new Error("no Chromium found: install it (Debian: chromium) or set CHROMIUM");
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
// A service worker is only taken from a secure place: localhost is one.
const server = http.createServer((request, response) => {
  const name = path.join(page_folder, decodeURIComponent(new URL(request.url, "http://x").pathname));
  const file = fs.existsSync(name) && fs.statSync(name).isDirectory() ? path.join(name, "index.html") : name;
  if (!file.startsWith(page_folder) || !fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const address = `http://127.0.0.1:${server.address().port}/`;

const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"];
const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args });
try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1300, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  // Questions the page asks (before replacing an edited score): counted, then said yes to.
  const dialogs = [];
  page.on("dialog", (d) => { dialogs.push(d.message()); d.accept(); });
  const t0 = Date.now();
  await page.goto(address);
  await ready(page, 20000);
  const loaded = Date.now() - t0;
  // Nothing for tests is shipped: no global the page adds to a blank page's,
  // and no hook named in the built files.
  // (Another document of the same origin, where the same interfaces exist.)
  const blank = await context.newPage();
  await blank.goto(`${address}style.css`);
  const blankGlobals = await blank.evaluate(() => Object.getOwnPropertyNames(window));
  await blank.close();
  const added = await page.evaluate((known) => Object.getOwnPropertyNames(window).filter((n) => !known.includes(n)), blankGlobals);
  const hooks = fs.readdirSync(page_folder).filter((f) => /\.(js|html)$/.test(f))
    .filter((f) => /vokPage|window\.vok|checkedInWorker|dataset\.ready|data-ready/.test(fs.readFileSync(path.join(page_folder, f), "utf8")));
  record("the page ships no test hook: no global of its own, none named in its files",
         added.length === 0 && hooks.length === 0 ? [] : [JSON.stringify(added), JSON.stringify(hooks)]);
  // Times are figures to read, not checks: a busy machine moves them.
  record(`the module loads from a local server (in ${loaded} ms)`, []);
  const editorText = () => textOf(page);
  const example = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "..", "examples", "ode_to_joy.txt"), "utf8");
  // The worker's answers, counted in the worker by the test: a change typed
  // and undone is checked there. The pictures it sends are kept: the last
  // of a check's answers and of the rows asked for as the view moves; and
  // the imports it answers are counted, and the rest it makes: the files
  // downloaded (MIDI, PDF and the cutter's SVG, as bytes), a .mxl file's
  // MusicXML, a score's tempo and a roll's score.
  const pageWorker = () => page.workers().find((w) => /worker\.js$/.test(w.url()));
  const keepPictures = (w) => w && w.evaluate(() => {
    const post = self.postMessage.bind(self);
    self.pictures = { checked: 0, rows: 0, last: "" };
    self.imports = { lists: 0, scores: 0 };
    self.made = { midi: 0, pdf: 0, svg: 0, xml: 0, tempos: 0, decompiled: 0 };
    self.postMessage = (m, transfer) => {
      if (typeof m.answer?.list === "string") self.imports.lists++;
      if (typeof m.answer?.score === "string" && typeof m.answer.summary === "string") self.imports.scores++;
      for (const kind of Object.keys(self.made))
        if (m.answer && typeof m.answer === "object" && m.answer[kind] !== undefined) self.made[kind]++;
      const svg = typeof m.answer === "string" ? m.answer : m.answer?.picture;
      if (typeof svg === "string") {
        self.pictures[typeof m.answer === "string" ? "rows" : "checked"]++;
        self.pictures.last = svg;
      }
      post(m, transfer);
    };
  });
  const worker = pageWorker();
  if (worker) {
    await worker.evaluate(() => { const answer = self.onmessage; self.answered = 0; self.onmessage = (m) => { self.answered++; return answer(m); }; });
    await keepPictures(worker);
  }
  // The picture shown, and whether it is the last the worker drew.
  const shownPicture = () => page.evaluate(async () => (await fetch(document.getElementById("roll-image").src)).text());
  // Polled from here until the two agree (the worker's last may be on its
  // way to the page), as long as a busy machine needs.
  const drawnInWorker = async () => {
    let found = null;
    for (const end = Date.now() + 20000; Date.now() < end;) {
      const w = pageWorker();
      const pictures = (w && await w.evaluate(() => self.pictures).catch(() => null)) || { checked: 0, rows: 0, last: "" };
      const shown = await shownPicture().catch(() => "");
      found = { checked: pictures.checked, rows: pictures.rows, same: shown.length > 0 && shown === pictures.last };
      if (found.same) break;
      await page.waitForTimeout(100);
    }
    return found;
  };
  await editText(page, { insert: "C-2\n" });
  await page.waitForTimeout(300);
  await editText(page, { remove: 4 });
  const inWorker = worker ? await worker.evaluate(() => self.answered) : 0;
  record("the score is checked and converted in a worker, off the typing's way",
         inWorker >= 1 ? [] : [`${inWorker} checks answered by the worker`]);
  const typedPicture = await drawnInWorker();
  record("the picture shown is drawn in the worker with the check",
         typedPicture.checked >= 1 && typedPicture.same ? [] : [JSON.stringify(typedPicture)]);
  record("the example score is loaded on the first visit", (await editorText()) === example ? [] : ["another text"]);
  const figures = await page.textContent("#figures");
  record("the figures of the example's roll", figures === "47 rows, 72 holes, lowest G-1, highest C-4, complete" ? [] : [figures]);
  await page.waitForFunction(() => document.getElementById("roll-image").complete &&
                             document.getElementById("roll-image").naturalHeight > 0);
  const shown = await page.$eval("#roll-image", (i) => [i.naturalWidth, i.naturalHeight]);
  const [svgDownload] = await Promise.all([page.waitForEvent("download"), page.click("#download-svg")]);
  const svgText = fs.readFileSync(await svgDownload.path(), "utf8");
  const vokSvg = execFileSync(vokProgram, ["svg", "-o", "-", path.join(path.dirname(new URL(import.meta.url).pathname), "..", "examples", "ode_to_joy.vok")]).toString();
  const holes = pictureHoles(svgText).length;
  record(`the picture, shown (${shown.join("x")}) and downloaded, is what vok svg draws, 72 holes`,
         svgText === vokSvg && holes === 72 && shown[1] === 668 ? [] : [`${holes} holes, ${shown}`]);

  const [cutDownload] = await Promise.all([page.waitForEvent("download"), page.click("#download-cut")]);
  const exampleScore = path.join(path.dirname(new URL(import.meta.url).pathname), "..", "examples", "ode_to_joy.txt");
  const vokCut = execFileSync(vokProgram, ["cut", "-o", "-", exampleScore]);
  record("the drawing for a cutter is what vok cut writes, named NAME.cut.svg",
         fs.readFileSync(await cutDownload.path()).equals(vokCut) && /\.cut\.svg$/.test(cutDownload.suggestedFilename())
           ? [] : [cutDownload.suggestedFilename()]);

  // Typing a score with mistakes.
  await scoreBox(page).click();
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await page.keyboard.type("Typed tune\nC-2E-2\nH-2\nc-2\nTRANSPOSE,1\nC-4\nEND\n");
  // The problems as a user finds them: the buttons of the list of problems,
  // each named by its place and words, the fixes by theirs.
  const problemList = page.getByRole("list", { name: "Problems of the score" });
  const problemButtons = problemList.getByRole("button", { name: /^Line \d+/ });
  await until(async () => (await problemButtons.count()) >= 3);
  const problems = await problemButtons.allTextContents();
  const expected = [
    "Line 3, column 1: error: 'H-2' is not a note: the pitch letters run from A to G",
    "Line 4, column 1: error: 'c-2' is not a note: pitch letters are capitals, as in 'C-2'",
    "Line 6, column 1: error: 'C-4' at TRANSPOSE +1 is 'C#4', above C-4, the highest note; the notes run from G-1 to C-4",
  ];
  record("the problems of a typed score, as vok check finds them", JSON.stringify(problems) === JSON.stringify(expected) ? [] : [JSON.stringify(problems)]);
  const marked = await page.$$eval(".cm-lintRange-error", (r) => r.length);
  const gutter = await page.$$eval(".cm-lint-marker-error", (r) => r.length);
  record("each error is marked in the text and in the gutter", marked === 3 && gutter === 3 ? [] : [`${marked} marks, ${gutter} in the gutter`]);
  await problemButtons.nth(1).click();
  const line = await cursorLineOf(page);
  record("a problem in the list jumps to its place", line === 4 ? [] : [`line ${line}`]);
  record("the roll of a score with errors cannot be downloaded", (await page.isDisabled("#download-roll")) ? [] : ["enabled"]);
  const sketch = await page.evaluate(async () => (await fetch(document.getElementById("roll-image").src)).text());
  const faultRows = [...sketch.matchAll(/class="fault" data-row="(\d+)"/g)].map((m) => +m[1]);
  const drawnHoles = pictureHoles(sketch);
  record("a score with errors is drawn whole, its rows at fault marked",
         /data-rows="4"/.test(sketch) && JSON.stringify(faultRows) === "[2,3,4]" && JSON.stringify(drawnHoles) === '["1:C-2","1:E-2"]'
           ? [] : [JSON.stringify(faultRows), JSON.stringify(drawnHoles)]);
  const fixButtons = await problemList.getByRole("button", { name: /^Fix / }).count();
  await problemList.getByRole("button", { name: /^Fix line 4: / }).click();
  await until(async () => (await lineText(page, 4)) === "C-2");
  const fixedLine = await lineText(page, 4);
  record("a problem's fix is offered and made, as vok check --fix makes it",
         fixButtons === 1 && fixedLine === "C-2" ? [] : [`${fixButtons} fix buttons, line 4 '${fixedLine}'`]);

  // Fixing them, and downloading the roll.
  const fixed = "Typed tune\nC-2E-2\nG-2\nC-2\nTRANSPOSE,1\nB-3\nEND\n";
  await setText(page, fixed);
  await problemList.getByText("None: vok_compiler converts this score.").waitFor({ timeout: 5000 });
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-roll")]);
  const downloaded = fs.readFileSync(await download.path());
  const expectedRoll = compiled(fixed);
  record("the downloaded roll is byte for byte what vok_compiler writes", expectedRoll && downloaded.equals(expectedRoll) ? [] : [`${downloaded}`]);

  // Opening a roll: its score in the editor.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vok_web_files_"));
  const rollFile = path.join(folder, "ode.vok");
  fs.copyFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "..", "examples", "ode_to_joy.vok"), rollFile);
  await page.setInputFiles("#open", rollFile);
  await until(async () => (await lineText(page, 1)).startsWith("Ode to Joy"));
  const decompiled = execFileSync(vokProgram, ["score", rollFile]).toString();
  record("an opened roll is decompiled into the editor, as vok score does", (await editorText()) === decompiled ? [] : ["another score"]);
  record("opening a file over an edited score asks first",
         dialogs.length === 1 && /Replace the score/.test(dialogs[0]) ? [] : [JSON.stringify(dialogs)]);
  // The same file again: opened again (after an edit, so that it shows).
  await editText(page, { insert: "x", atStart: true });
  await page.setInputFiles("#open", rollFile);
  await until(async () => !(await editorText()).startsWith("x"));
  record("the same file can be opened again", (await editorText()) === decompiled ? [] : ["not opened again"]);
  // Downloads are named after the opened file, in any script.
  const named = path.join(folder, "Ода к радости.vok");
  fs.copyFileSync(rollFile, named);
  await page.setInputFiles("#open", named);
  await page.waitForFunction(() => /decompiled/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
  const [scoreDownload] = await Promise.all([page.waitForEvent("download"), page.click("#download-score")]);
  const [namedRoll] = await Promise.all([page.waitForEvent("download"), page.click("#download-roll")]);
  const [namedPicture] = await Promise.all([page.waitForEvent("download"), page.click("#download-svg")]);
  const names = [scoreDownload, namedRoll, namedPicture].map((d) => d.suggestedFilename());
  record("downloads are named after the opened file, each with its own ending",
         JSON.stringify(names) === JSON.stringify(["Ода к радости.txt", "Ода к радости.vok", "Ода к радости.svg"]) ? [] : [JSON.stringify(names)]);
  // A file that is not text is refused, and the score stays.
  const binary = path.join(folder, "photo.jpg");
  fs.writeFileSync(binary, Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0x4a, 0x46, 0x49, 0x46, 0, 1]));
  await page.setInputFiles("#open", binary);
  await page.waitForFunction(() => /not text/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
  record("a file that is not text is refused with a word, the score kept",
         /photo\.jpg: not a score.*not text/.test(await page.textContent("#status")) && (await editorText()) === decompiled ? [] : [await page.textContent("#status")]);

  // The cursor's row is marked in the picture, and a click on a row puts the
  // cursor on its line.
  const rowsScore = "Rows\nC-2\nTRANSPOSE,2\nD-2\nE-2\tthird row\nEND\n";
  await setText(page, rowsScore);
  await page.waitForTimeout(400);
  const placeCursor = (line) => placeCursorOn(page, line);
  const cursorRow = () => page.$eval("#cursor-row", (m) => (m.hidden ? null : +m.dataset.row));
  const marks = [];
  for (const [line, row] of [[1, null], [2, 1], [3, null], [4, 2], [5, 3], [6, null]]) {
    await placeCursor(line);
    const got = await cursorRow();
    if (got !== row) marks.push(`line ${line}: row ${got}, expected ${row}`);
  }
  record("the cursor's row is marked in the picture (none on the header, TRANSPOSE and END)", marks);
  // A line past 998 characters is two rows, as the conversion reads it: the
  // row of the line after it is the third.
  const longScore = "Long\nC-2\t" + "x".repeat(994) + "C-2\nE-2\ttempo 60 bpm\nEND\n";
  await page.evaluate((t) => document.querySelector(".cm-content").cmTile.root.view.dispatch({ changes: { from: 0, to: document.querySelector(".cm-content").cmTile.root.view.state.doc.length, insert: t } }), longScore);
  await page.waitForTimeout(400);
  const longMarks = [];
  for (const [line, row] of [[1, null], [2, 1], [3, 3], [4, null]]) {
    await placeCursor(line);
    const got = await cursorRow();
    if (got !== row) longMarks.push(`line ${line}: row ${got}, expected ${row}`);
  }
  record("the cursor's row after a line of 1001 characters is the conversion's", longMarks);
  await withVok(page);
  const walkedLong = await page.evaluate((t) => Array.from(window.testVok.walk(new TextEncoder().encode(t))), longScore);
  record("the module walks a long line as the conversion reads it: two rows",
         JSON.stringify(walkedLong) === JSON.stringify([1, -1, 0, 0, 2, 0, 0, 1, 2, 1, 0, 1, 3, 2, 0, 1, 4, -1, 0, 3])
           ? [] : [JSON.stringify(walkedLong)]);
  await page.evaluate((t) => document.querySelector(".cm-content").cmTile.root.view.dispatch({ changes: { from: 0, to: document.querySelector(".cm-content").cmTile.root.view.state.doc.length, insert: t } }), rowsScore);
  await page.waitForTimeout(400);
  // An empty score: the one problem vok check finds in an empty file.
  const emptyFile = path.join(os.tmpdir(), `vok_web_empty_${process.pid}.txt`);
  fs.writeFileSync(emptyFile, "");
  const cliEmpty = spawnSync(vokProgram, ["check", "--format", "json", emptyFile]).stdout.toString().trim().split("\n")
    .map((l) => JSON.parse(l)).map((p) => [p.line, p.column, p.severity, p.message, p.fixes.map((f) => [f.line, f.column, f.end_column, f.replacement])]);
  fs.unlinkSync(emptyFile);
  await withVok(page);
  const pageEmpty = await page.evaluate(() => window.testVok.check(new Uint8Array(0))
    .map((p) => [p.line, p.column, p.severity, p.message, p.fix.map((f) => [f.line, f.column, f.endColumn, f.text])]));
  record("an empty score has the problem vok check finds in an empty file",
         cliEmpty.length === 1 && JSON.stringify(pageEmpty) === JSON.stringify(cliEmpty) ? [] : [JSON.stringify(pageEmpty), JSON.stringify(cliEmpty)]);
  // The comb's limit: the page's check warns of a note struck again too soon, as vok check does.
  const fastFile = path.join(os.tmpdir(), `vok_web_fast_${process.pid}.txt`);
  const fastScore = "Fast\ttempo 100 bpm, 4 rows per beat\nC-3\nE-3C-3\n\nEND\n";
  fs.writeFileSync(fastFile, fastScore);
  const cliFast = spawnSync(vokProgram, ["check", "--format", "json", fastFile]).stdout.toString().trim().split("\n")
    .map((l) => JSON.parse(l)).map((p) => [p.line, p.column, p.severity, p.message, p.fixes.map((f) => [f.line, f.column, f.end_column, f.replacement])]);
  fs.unlinkSync(fastFile);
  const pageFast = await page.evaluate((text) => window.testVok.check(new TextEncoder().encode(text))
    .map((p) => [p.line, p.column, p.severity, p.message, p.fix.map((f) => [f.line, f.column, f.endColumn, f.text])]), fastScore);
  record("a note struck again too soon: the page's check warns as vok check does, with the same fix",
         cliFast.length === 1 && JSON.stringify(pageFast) === JSON.stringify(cliFast) ? [] : [JSON.stringify(pageFast), JSON.stringify(cliFast)]);
  await withVok(page);
  const geometryOfPage = await page.evaluate(() => window.testVok.rows(window.testVok.compile(new TextEncoder().encode("G\nEND\n")).roll).geometry);
  const image = await page.$("#roll-image");
  const box = await image.boundingBox();
  await page.mouse.click(box.x + geometryOfPage.left - 10, box.y + geometryOfPage.top + 2.5 * geometryOfPage.rowHeight);
  const cursorLine = await cursorLineOf(page);
  record("a click on the third row puts the cursor on its line", cursorLine === 5 && (await cursorRow()) === 3 ? [] : [`line ${cursorLine}`]);
  // Zoom: a factor, or the box's width; the click finds its row at any zoom.
  const sizes = [];
  for (const zoom of ["0.5", "2", "fit"]) {
    await page.selectOption("#zoom", zoom);
    const got = await page.evaluate(() => {
      const image = document.getElementById("roll-image");
      const box = document.getElementById("picture");
      return { height: image.getBoundingClientRect().height, width: image.getBoundingClientRect().width,
               natural: image.naturalHeight, naturalWidth: image.naturalWidth, box: box.clientWidth };
    });
    const fits = zoom === "fit" ? Math.abs(got.width - got.box) <= 1 : Math.abs(got.height - got.natural * Number(zoom)) <= 1;
    if (!fits) sizes.push(`${zoom}: ${JSON.stringify(got)}`);
    if (zoom === "2") {
      const zoomedBox = await image.boundingBox();
      await page.mouse.click(zoomedBox.x + (geometryOfPage.left - 10) * 2, zoomedBox.y + (geometryOfPage.top + 1.5 * geometryOfPage.rowHeight) * 2);
      const zoomedLine = await cursorLineOf(page);
      if (zoomedLine !== 4) sizes.push(`at 200% a click on the second row went to line ${zoomedLine}`);
    }
  }
  await page.selectOption("#zoom", "1");
  record("the picture zooms by a factor or to the width, and a click finds its row at any zoom", sizes);

  // Beat and bar lines from the score's remarks (as vok import writes them).
  await setText(page, "Beats\ttempo 100 bpm, 2 rows per beat\nC-2\tbar 1\n\nE-2\n\nG-2\tbar 2\n\nEND\n");
  await page.waitForTimeout(400);
  const lines = await page.evaluate(async () => [...(await (await fetch(document.getElementById("roll-image").src)).text()).matchAll(/class="(bar|beat)" data-row="(\d+)"/g)].map((m) => `${m[1]}${m[2]}`));
  record("bar lines at the bars the remarks name, beat lines at each beat",
         JSON.stringify(lines) === '["bar1","beat3","bar5"]' ? [] : [JSON.stringify(lines)]);

  // The MIDI download: what vok midi writes for the score, at its own tempo
  // and its changes, or at the tempo the controls are set to.
  const timed = "Timed song\ttempo 90 bpm, 2 rows per beat\nC-2\nE-2\tbar 2, tempo 120 bpm\nG-2\nEND\n";
  await setText(page, timed);
  await page.fill("#bpm", "90");
  await page.fill("#rows-per-beat", "2");
  await page.waitForTimeout(400);
  const timedFile = path.join(folder, "timed.txt");
  fs.writeFileSync(timedFile, timed);
  for (const [bpm, args] of [["90", []], ["150", ["--bpm", "150", "--rows-per-beat", "2"]]]) {
    await page.fill("#bpm", bpm);
    const [midiDownload] = await Promise.all([page.waitForEvent("download"), page.click("#download-midi")]);
    execFileSync(vokProgram, ["midi", timedFile, "-o", path.join(folder, "timed.mid"), "--force", "-q", ...args]);
    record(`the MIDI download at ${bpm} bpm is what vok midi ${args.join(" ") || "writes"}`,
           fs.readFileSync(await midiDownload.path()).equals(fs.readFileSync(path.join(folder, "timed.mid"))) &&
           midiDownload.suggestedFilename().endsWith(".mid") ? [] : ["other bytes"]);
  }

  // Strips at real scale: the PDF downloaded, and the one opened to print,
  // are what vok print writes for the score and the strip set on the page;
  // the figures are kept.
  const strips = "Strips\ttempo 100 bpm, 2 rows per beat\nC-2E-2\tbar 1\nG-2\nC-3\tbar 2\nE-3G-3\nEND\n";
  await setText(page, strips);
  await page.waitForTimeout(400);
  const stripsFile = path.join(folder, "strips.txt");
  fs.writeFileSync(stripsFile, strips);
  const vokPrint = (more) => execFileSync(vokProgram, ["print", stripsFile, "-o", "-", ...more]);
  const pdfButton = page.getByRole("button", { name: "Download strips (PDF)" });
  for (const [paper, figures, more] of [
    ["A4", {}, []],
    ["Letter", { "Strip width in millimetres": "75", "Lane pitch in millimetres": "2.2", "Beat length in millimetres": "10",
                 "Hole width in millimetres": "1.5" },
     ["--paper", "letter", "--width", "75", "--lane-pitch", "2.2", "--beat", "10", "--hole", "1.5"]]]) {
    await page.getByLabel("Paper for the strips").selectOption({ label: paper });
    for (const [label, value] of Object.entries(figures)) await page.getByLabel(label).fill(value);
    for (const [label] of Object.entries(figures)) await page.getByLabel(label).dispatchEvent("change");
    const [pdfDownload] = await Promise.all([page.waitForEvent("download"), pdfButton.click()]);
    const got = fs.readFileSync(await pdfDownload.path());
    const wanted = vokPrint(more);
    record(`the strips downloaded (${paper}${more.length > 2 ? ", a strip of its own" : ""}) are byte for byte what vok print ${more.join(" ") || "writes"}`,
           got.equals(wanted) && pdfDownload.suggestedFilename().endsWith(".pdf") ? [] : [`${got.length} bytes, ${wanted.length} wanted`]);
  }
  // Print strips: the same PDF, opened for the browser to print.
  const [shownPdf] = await Promise.all([page.waitForEvent("popup"), page.getByRole("button", { name: "Print strips" }).click()]);
  const shownUrl = shownPdf.url();
  const shownBytes = Buffer.from(await page.evaluate(async (u) => Array.from(new Uint8Array(await (await fetch(u)).arrayBuffer())), shownUrl));
  const printText = await page.getByRole("group", { name: "Strips at real scale, to print and punch or cut" }).getByRole("status").textContent();
  record("Print strips opens what vok print writes, and says to print at 100%",
         shownBytes.equals(vokPrint(["--paper", "letter", "--width", "75", "--lane-pitch", "2.2", "--beat", "10", "--hole", "1.5"])) &&
         /100%/.test(printText) ? [] : [`${shownBytes.length} bytes at ${shownUrl}`, printText]);
  await shownPdf.close();
  // A figure out of its limits: said, nothing downloaded.
  await page.getByLabel("Beat length in millimetres").fill("0.5");
  let refusedDownload = false;
  const onDownload = () => { refusedDownload = true; };
  page.on("download", onDownload);
  await pdfButton.click();
  await page.waitForTimeout(300);
  page.off("download", onDownload);
  const refusal = await page.getByRole("group", { name: "Strips at real scale, to print and punch or cut" }).getByRole("status").textContent();
  record("a beat of 0.5 mm is refused with vok's words, nothing downloaded",
         !refusedDownload && /No strips: beat \(the length of one beat\) takes millimetres from 1 to 100/.test(refusal) ? [] : [refusal]);
  await page.getByLabel("Beat length in millimetres").fill("10");
  await page.getByLabel("Beat length in millimetres").dispatchEvent("change");
  // The cutter's drawing is made on the same strip as the PDF.
  const [tenCut] = await Promise.all([page.waitForEvent("download"),
    page.getByRole("button", { name: "Download for a cutter (SVG)" }).click()]);
  const vokTenCut = execFileSync(vokProgram, ["cut", stripsFile, "-o", "-", "--width", "75", "--lane-pitch", "2.2",
                                               "--beat", "10", "--hole", "1.5"]);
  record("the cutter's drawing is made on the strip set on the page, as vok cut draws it",
         fs.readFileSync(await tenCut.path()).equals(vokTenCut) ? [] : [tenCut.suggestedFilename()]);
  // Each file downloaded was made in the worker (the strip refused, no PDF),
  // and each roll opened decompiled there, its tempo read there too.
  const madeInWorker = await pageWorker()?.evaluate(() => self.made);
  record("the MIDI files, the strips and the cutter's drawings are made in the worker, the rolls opened decompiled there",
         madeInWorker?.midi === 2 && madeInWorker.pdf === 3 && madeInWorker.svg === 2 && madeInWorker.decompiled === 3 &&
         madeInWorker.tempos >= 3 ? [] : [JSON.stringify(madeInWorker)]);
  await page.reload();
  await ready(page, 20000);
  const keptFigures = [await page.getByLabel("Paper for the strips").inputValue()];
  for (const label of ["Strip width in millimetres", "Lane pitch in millimetres", "Beat length in millimetres", "Hole width in millimetres"])
    keptFigures.push(await page.getByLabel(label).inputValue());
  record("the paper and the strip's figures are kept after a reload",
         JSON.stringify(keptFigures) === '["letter","75","2.2","10","1.5"]' ? [] : [JSON.stringify(keptFigures)]);

  // Bytes as vok_compiler reads them: line ends, a byte order mark and text
  // that is not UTF-8 reach the module as they are, so the verdict and the
  // roll are vok_compiler's, and the score is written back as it was.
  for (const [name, bytes] of [
    ["CR LF", Buffer.from("Crlf\r\nC-2\r\nD-2\tremark\r\nEND\r\n")],
    ["lone CR", Buffer.from("Lone\rC-2\rEND\r")],
    ["CR inside a line", Buffer.from("Odd\nC-2\rjunk\nEND\n")],
    ["a byte order mark", Buffer.from("\ufeffBom\nC-2\nEND\n")],
    ["Latin-1", Buffer.from("Caf\xe9 au lait\nC-2\nEND\n", "latin1")],
  ]) {
    const file = path.join(folder, "bytes.txt");
    fs.writeFileSync(file, bytes);
    await page.evaluate(() => { document.getElementById("status").textContent = ""; });
    await page.setInputFiles("#open", file);
    await page.waitForFunction(() => /opened/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
    await page.waitForTimeout(300);  // the check runs after a pause
    const converts = spawnSync(compiler, [file], { input: "\n" }).status === 0;
    const expected = compiled(bytes);
    const problems = [];
    const refused = await page.isDisabled("#download-roll");
    if (refused === converts)
      problems.push(`the page says ${refused ? "errors" : "converts"}, vok_compiler ${converts ? "converts" : "refuses"}`);
    else if (converts) {
      const [rollDownload] = await Promise.all([page.waitForEvent("download"), page.click("#download-roll")]);
      if (!fs.readFileSync(await rollDownload.path()).equals(expected)) problems.push("another roll");
    }
    const [scoreDownload] = await Promise.all([page.waitForEvent("download"), page.click("#download-score")]);
    const back = fs.readFileSync(await scoreDownload.path());
    if (!back.equals(bytes)) problems.push(`the score comes back as ${JSON.stringify(back.toString("latin1"))}`);
    record(`${name}: the verdict and the roll are vok_compiler's, the score comes back as it was`, problems);
  }

  // Dropping a MIDI file.
  await keepPictures(pageWorker());  // the page's worker since the reload
  const midiFile = path.join(folder, "ode.mid");
  execFileSync(vokProgram, ["midi", rollFile, "-o", midiFile, "--bpm", "90", "--rows-per-beat", "4", "-q"]);
  const midiBytes = [...fs.readFileSync(midiFile)];
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], "ode.mid", { type: "audio/midi" }));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, midiBytes);
  await page.waitForFunction(() => /notes read/.test(document.getElementById("status").textContent), null, { timeout: 5000 });
  execFileSync(vokProgram, ["import", midiFile, "-o", path.join(folder, "ode.txt")], { stdio: "ignore" });
  const imported = fs.readFileSync(path.join(folder, "ode.txt"), "utf8");
  record("a dropped MIDI file is imported, as vok import does", (await editorText()) === imported ? [] : ["another score"]);
  const importedInWorker = await pageWorker()?.evaluate(() => self.imports);
  record("the song is listed and imported in the worker",
         importedInWorker?.lists === 1 && importedInWorker?.scores === 1 ? [] : [JSON.stringify(importedInWorker)]);
  const timing = await page.evaluate(() => [document.getElementById("bpm").value, document.getElementById("rows-per-beat").value]);
  // The grid vok import chose, as its header says (the coarsest that keeps the music).
  const grid = /\ttempo (\S+) bpm, (\d+) rows? per beat/.exec(imported.split("\n")[0]);
  record("the player takes the imported song's tempo",
         grid && grid[1] === "90" && timing[0] === "90" && timing[1] === grid[2] ? [] : [`tempo ${timing}, header ${grid}`]);
  const tempoInWorker = await pageWorker()?.evaluate(() => self.made.tempos);
  record("the imported song's tempo is read in the worker", tempoInWorker === 1 ? [] : [`${tempoInWorker} tempos read there`]);
  // A song with a note struck again too soon for the comb: the page moves it as vok import does, and says so.
  const fastSong = path.join(folder, "fast.txt");
  fs.writeFileSync(fastSong, "Fast\ttempo 100 bpm, 4 rows per beat\nC-3\nC-3\n\n\nC-3\nEND\n");
  const fastMidi = path.join(folder, "fast.mid");
  execFileSync(vokProgram, ["midi", fastSong, "-o", fastMidi, "-q"]);
  const fastBytes = [...fs.readFileSync(fastMidi)];
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], "fast.mid", { type: "audio/midi" }));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, fastBytes);
  await page.waitForFunction(() => /fast\.mid.*notes read/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
  const fastImport = spawnSync(vokProgram, ["import", fastMidi, "-o", "-"]);
  const fastStatus = await page.textContent("#status");
  record("a note struck again too soon is moved a row later in the page as by vok import, and the status says so",
         (await editorText()) === fastImport.stdout.toString() && /1 note struck again too soon: 1 moved a row later/.test(fastStatus) &&
         /1 note struck again too soon: 1 moved a row later/.test(fastImport.stderr.toString())
           ? [] : [fastStatus, fastImport.stderr.toString()]);

  // A score that says nothing of its time has one row a beat, as vok midi has it.
  const plain = path.join(folder, "plain.txt");
  fs.writeFileSync(plain, "Plain\nC-2\nE-2\nEND\n");
  await page.setInputFiles("#open", plain);
  await page.waitForFunction(() => document.getElementById("rows-per-beat").value !== "4", null, { timeout: 5000 }).catch(() => {});
  const plainRows = await page.evaluate(() => document.getElementById("rows-per-beat").value);
  record("a score that says nothing of its time plays one row a beat", plainRows === "1" ? [] : [`${plainRows} rows a beat`]);

  // MusicXML, plain and compressed (.mxl, unpacked by the browser), with the
  // part chosen; damaged XML gives its place, and the next file still opens.
  const musicxml = `<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><work><work-title>Two parts</work-title></work>
<part-list><score-part id="P1"><part-name>Flute</part-name></score-part><score-part id="P2"><part-name>Bassoon</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>2</divisions></attributes>
<note><pitch><step>C</step><octave>3</octave></pitch><duration>1</duration></note>
<note><pitch><step>E</step><octave>3</octave></pitch><duration>3</duration></note></measure></part>
<part id="P2"><measure number="1"><attributes><divisions>2</divisions></attributes>
<note><pitch><step>G</step><octave>2</octave></pitch><duration>4</duration></note></measure></part>
</score-partwise>
`;
  const xmlFile = path.join(folder, "two.musicxml");
  fs.writeFileSync(xmlFile, musicxml);
  const mxlFile = path.join(folder, "two.mxl");
  execFileSync("python3", ["-c", `import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("META-INF/container.xml", '<container><rootfiles><rootfile full-path="score/two.xml"/></rootfiles></container>')
    z.writestr("score/two.xml", open(sys.argv[1]).read())`, xmlFile, mxlFile]);
  const vokImport = (file, args) => execFileSync(vokProgram, ["import", file, "-o", "-", "-q", ...args], { encoding: "utf8" });
  // A longer score, whose parsed nodes outgrow what the page's stack holds.
  const longFile = path.join(folder, "long.musicxml");
  const bars = [];
  for (let i = 1; i <= 400; i++)
    bars.push(`<measure number="${i}">${i === 1 ? "<attributes><divisions>2</divisions></attributes>" : ""}` +
              ["C", "D", "E", "F"].map((step) => `<note><pitch><step>${step}</step><octave>3</octave></pitch><duration>2</duration><voice>1</voice></note>`).join("") +
              "</measure>");
  fs.writeFileSync(longFile, musicxml.replace(/<part id="P1">[\s\S]*?<\/part>/, `<part id="P1">${bars.join("\n")}</part>`)
    .replace(/<part id="P2">[\s\S]*?<\/part>/, `<part id="P2">${bars.join("\n")}</part>`));
  // A part is chosen once the file is open, by its check box in the song's
  // list: each file opens with all its parts.
  const takeOnly = (part) => page.$$eval("#song-list input[type=checkbox]", (boxes, p) => {
    for (const b of boxes) b.checked = b.value === p;
  }, part);
  for (const [file, part] of [[xmlFile, "0"], [mxlFile, "0"], [mxlFile, "2"], [longFile, "0"]]) {
    await page.evaluate(() => { document.getElementById("status").textContent = ""; });
    await page.setInputFiles("#open", file);
    await page.waitForFunction(() => /notes read|damaged|not/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
    if (part !== "0") {
      await takeOnly(part);
      await page.evaluate(() => { document.getElementById("status").textContent = ""; });
      await page.click("#reimport");
      await page.waitForFunction(() => /notes read|damaged|not/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
    }
    const expected = vokImport(file, part === "0" ? [] : ["--part", part]);
    record(`${path.basename(file)}${part === "0" ? "" : ` part ${part}`} is imported, as vok import does`,
           (await editorText()) === expected ? [] : [await page.textContent("#status"), await editorText()]);
  }
  // Beside the choices: the song's parts, as vok import --list gives them, and
  // an import again with other choices, without opening the file again.
  await page.setInputFiles("#open", xmlFile);
  await page.waitForFunction(() => /two\.musicxml: .*notes read/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
  const partList = execFileSync(vokProgram, ["import", "--list", xmlFile], { encoding: "utf8" });
  record("the parts are listed beside the choices, as vok import --list does",
         (await page.innerText("#song-list")) + "\n" === partList && await page.isVisible("#song-list") ? [] : [await page.innerText("#song-list")]);
  const boxes = await page.$$eval("#song-list input[type=checkbox]", (all) => all.map((b) => `${b.value}:${b.checked}`));
  record("each part has a check box, all checked", JSON.stringify(boxes) === '["1:true","2:true"]' ? [] : [JSON.stringify(boxes)]);
  await takeOnly("2");
  await page.click("#reimport");
  await page.waitForTimeout(200);
  record("imported again with part 2, as vok import --part 2 does",
         (await editorText()) === vokImport(xmlFile, ["--part", "2"]) ? [] : [await page.textContent("#status")]);
  const brokenXml = path.join(folder, "broken.musicxml");
  fs.writeFileSync(brokenXml, musicxml.replace("</measure></part>\n<part id=\"P2\">", "</part>\n<part id=\"P2\">"));
  await page.setInputFiles("#open", brokenXml);
  await page.waitForFunction(() => /broken/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
  const brokenStatus = await page.textContent("#status");
  let expectedBroken = "";
  try { execFileSync(vokProgram, ["import", brokenXml, "-o", "-"], { stdio: "pipe" }); } catch (e) { expectedBroken = e.stderr.toString().trim(); }
  record("damaged MusicXML: the place and the word vok import gives",
         brokenStatus === expectedBroken.replace(/^vok: .*broken\.musicxml: /, "broken.musicxml: ") && expectedBroken ? [] : [brokenStatus, expectedBroken]);
  const damagedMxl = path.join(folder, "damaged.mxl");
  const mxlBytes = fs.readFileSync(mxlFile);
  for (let i = 60; i < 80; i++) mxlBytes[i] ^= 0x5a;
  fs.writeFileSync(damagedMxl, mxlBytes);
  await page.setInputFiles("#open", damagedMxl);
  await page.waitForFunction(() => /damaged\.mxl/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
  record("a damaged .mxl is refused with a word", /damaged\.mxl: .*damaged/.test(await page.textContent("#status")) ? [] : [await page.textContent("#status")]);
  const unpackedInWorker = await pageWorker()?.evaluate(() => self.made.xml);
  record("each .mxl file is unpacked in the worker", unpackedInWorker === 2 ? [] : [`${unpackedInWorker} unpacked there`]);
  // A damaged MIDI file: the byte and the word vok import gives, from the
  // same record.
  const brokenMidi = path.join(folder, "broken.mid");
  fs.writeFileSync(brokenMidi, Buffer.from("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x08\0\x90\x3c", "latin1"));
  await page.setInputFiles("#open", brokenMidi);
  await page.waitForFunction(() => /broken\.mid/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
  let expectedMidi = "";
  try { execFileSync(vokProgram, ["import", brokenMidi, "-o", "-"], { stdio: "pipe" }); } catch (e) { expectedMidi = e.stderr.toString().trim(); }
  const midiStatus = await page.textContent("#status");
  record("a damaged MIDI file: the byte and the word vok import gives",
         /damaged at byte \d+: /.test(expectedMidi) && midiStatus === expectedMidi.replace(/^vok: .*broken\.mid: /, "broken.mid: ") ? [] : [midiStatus, expectedMidi]);
  await page.setInputFiles("#open", xmlFile);
  await page.waitForFunction(() => /two\.musicxml: .*notes read/.test(document.getElementById("status").textContent), null, { timeout: 5000 }).catch(() => {});
  record("after damaged XML the next file opens", (await editorText()) === vokImport(xmlFile, []) ? [] : [await page.textContent("#status")]);
  fs.rmSync(folder, { recursive: true, force: true });

  // Playing and stopping.
  await page.fill("#bpm", "200");
  await page.click("#play");
  await page.waitForFunction(() => { const m = document.querySelector("#picture .playing"); return m && +m.dataset.row >= 2; }, null, { timeout: 10000 });
  const playingRow = await page.$eval("#picture .playing", (m) => +m.dataset.row);
  const focusWhilePlaying = await page.evaluate(() => document.activeElement.id);
  await page.click("#stop");
  const focusAfter = await page.evaluate(() => document.activeElement.id);
  record("the focus moves from Play to Stop and back, never to the page",
         focusWhilePlaying === "stop" && focusAfter === "play" ? [] : [`${focusWhilePlaying}, then ${focusAfter}`]);
  const after = await page.$$eval("#picture .playing", (m) => m.length);
  record(`playing marks the row that sounds (row ${playingRow}), and stop ends it`,
         after === 0 && (await page.isEnabled("#play")) ? [] : [`${after} markers after stop`]);

  // A score of 2,000 lines: the check and the redraw after a keystroke.
  const big = ["Long tune"];
  for (let i = 0; i < 2000; i++) big.push(["C-2E-2G-2", "D-3", "F#3A-3", "", "G-1C-4\tremark"][i % 5]);
  big.push("END");
  const times = [];
  // From the text set to its figures shown, each time after the example's.
  for (let i = 0; i < 5; i++) {
    for (const text of [example, big.join("\n") + "\n"]) {
      const shown = await page.textContent("#figures");
      const t0 = Date.now();
      await setText(page, text);
      await page.waitForFunction((f) => document.getElementById("figures").textContent !== f, shown, { timeout: 10000 }).catch(() => {});
      if (text !== example) times.push(Date.now() - t0);
    }
  }
  const best = Math.min(...times);
  const drawnRows = new Set(pictureHoles(await page.evaluate(async () => (await fetch(document.getElementById("roll-image").src)).text())).map((h) => h.split(":")[0])).size;
  record(`2,000 lines are checked and drawn (in ${best.toFixed(1)} ms)`,
         drawnRows > 1000 ? [] : [`${drawnRows} rows drawn`]);

  // A roll of 200,000 rows: only the rows near the view are drawn, placed
  // where they lie in the whole picture, and drawn anew as the view moves.
  const before = await editorText();
  const setDoc = (t) => setText(page, t);
  const huge = ["Huge"];
  for (let i = 0; i < 200000; i++) huge.push(["C-2", "E-2G-2", ""][i % 3]);
  huge.push("END");
  await keepPictures(pageWorker());  // the page's worker since the reload
  await setDoc(huge.join("\n") + "\n");
  await page.waitForFunction(() => /^200000 rows/.test(document.getElementById("figures").textContent), null, { timeout: 30000 });
  const drawnOf = () => page.evaluate(async () => {
    const svg = await (await fetch(document.getElementById("roll-image").src)).text();
    return { bytes: svg.length, first: +/data-first-row="(\d+)"/.exec(svg)[1], rows: +/data-rows="(\d+)"/.exec(svg)[1],
             top: document.getElementById("roll-image").offsetTop };
  });
  const near = await drawnOf();
  record("a roll of 200,000 rows is drawn near the view only",
         near.first === 1 && near.rows < 2000 && near.bytes < 200000 ? [] : [JSON.stringify(near)]);
  await withVok(page);
  const rowHeight = await page.evaluate(() => window.testVok.rows(window.testVok.compile(new TextEncoder().encode("G\nEND\n")).roll).geometry.rowHeight);
  await page.$eval("#picture", (b) => { b.scrollTop = b.scrollHeight / 2; });
  // Polled from here: waitForFunction takes a promise for a true answer.
  for (const end = Date.now() + 30000; Date.now() < end;) {  // a busy machine may take a while to draw anew
    // (A picture drawn anew meanwhile lets go of the one being read.)
    const first = await drawnOf().then((d) => d.first, () => 0);
    if (first > 1) break;
    await page.waitForTimeout(100);
  }
  const middle = await drawnOf();
  const shownRow = await page.$eval("#picture", (b) => b.scrollTop);
  const inView = Math.floor(shownRow / rowHeight);
  record("scrolled to the middle, the rows there are drawn, where they lie",
         middle.first > 1 && middle.first <= inView && middle.first + middle.rows > inView + 10 &&
         middle.top === (middle.first - 1) * rowHeight ? [] : [JSON.stringify(middle), `row ${inView} in view`]);
  const scrolledPicture = await drawnInWorker();
  record("the rows drawn anew as the view moves are drawn in the worker",
         scrolledPicture.rows >= 1 && scrolledPicture.same ? [] : [JSON.stringify(scrolledPicture)]);
  const namesPlace = await page.evaluate(() => {
    const box = document.getElementById("picture");
    const names = document.getElementById("names");
    return { box: box.getBoundingClientRect().top + box.clientTop, names: names.getBoundingClientRect().top,
             height: names.getBoundingClientRect().height, scrolled: box.scrollTop };
  });
  record("scrolled far down, the title and the note names stay in view at the top",
         namesPlace.scrolled > 100000 && Math.abs(namesPlace.names - namesPlace.box) < 1 && namesPlace.height > 20
           ? [] : [JSON.stringify(namesPlace)]);
  await setDoc(before);
  await page.$eval("#picture", (b) => { b.scrollTop = 0; });

  // Offline: once loaded, the page opens again without a network.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  await page.reload();
  const offline = await ready(page, 10000).then(() => true, () => false);
  record("once loaded, the page opens again without a network", offline ? [] : ["it did not load"]);
  await context.setOffline(false);

  // Keyboard alone: every control is reached by Tab.
  const labels = await page.$$eval("button, input, select", (all) => all.filter((e) => !e.labels?.length && !e.getAttribute("aria-label") && !e.textContent.trim()).map((e) => e.id));
  record("every control has a label", labels.length === 0 ? [] : labels);
  record("no script error on the page", errors.length === 0 ? [] : errors);
  // The editor for this format: Tab types a tab; Escape, then Tab, leaves it.
  await setText(page, "My tune");
  await scoreBox(page).click();
  await page.keyboard.press("End");
  await page.keyboard.press("Tab");
  await page.keyboard.type("by me");
  const typed = await editorText();
  await page.keyboard.press("Escape");
  await page.keyboard.press("Tab");
  const focusLeft = await page.getByLabel("The score, scrolled").evaluate((s) => !s.contains(document.activeElement));
  const tabShown = await page.$$eval(".cm-highlightTab", (t) => t.length);
  record("Tab types a tab, shown as a mark; Escape, then Tab, leaves the editor",
         typed === "My tune\tby me" && focusLeft && tabShown === 1 ? [] : [JSON.stringify({ typed, focusLeft, tabShown })]);

  // Work kept: the score is there again after a reload; a share link carries it.
  const kept = "Kept tune\nC-2\nEND\n";
  await setText(page, kept);
  await page.waitForTimeout(500);
  await page.reload();
  await ready(page, 10000);
  record("the score is kept across a reload", (await editorText()) === kept ? [] : [await editorText()]);
  await page.click("#share");
  await page.getByLabel("Link to this score").waitFor({ timeout: 5000 }).catch(() => {});
  const link = await page.getByLabel("Link to this score").inputValue();
  const other = await (await browser.newContext({ serviceWorkers: "block" })).newPage();
  await other.goto(link);
  await ready(other, 10000);
  const shared = await textOf(other);
  record("a share link opens the score elsewhere", shared === kept && link.length < 200 ? [] : [shared, link]);
  await other.context().close();

  // Many problems: the first few hundred listed, the rest counted.
  const wrong = ["Wrong"].concat(Array(1000).fill("H-2"), ["END"]).join("\n") + "\n";
  await setText(page, wrong);
  await until(async () => (await problemList.getByRole("listitem").count()) > 100);
  const listed = await problemList.getByRole("listitem").allTextContents().then((l) => [l.length, l[l.length - 1]]);
  record("a thousand problems: 300 listed and the rest counted",
         listed[0] === 301 && /and 700 more problems/.test(listed[1]) ? [] : [JSON.stringify(listed)]);
  // Beyond the thousand the module records, problems are counted, not marked.
  const wronger = ["Wrong"].concat(Array(2500).fill("H-2"), ["END"]).join("\n") + "\n";
  await setText(page, wronger);
  await page.waitForFunction(() => /and 2200 more/.test(document.getElementById("problems").textContent), null, { timeout: 5000 }).catch(() => {});
  await withVok(page);
  const counted = await page.evaluate((text) => {
    const found = window.testVok.check(new TextEncoder().encode(text));
    return [document.querySelectorAll("#problems li").length, { length: found.length, more: found.more }];
  }, await editorText());
  record("2,500 problems: 1,000 recorded and marked, all counted",
         counted[0] === 301 && counted[1].length === 1000 && counted[1].more === 1500 &&
         /and 2200 more problems/.test(await page.textContent("#problems")) ? [] : [`${counted[0]} listed, ${counted[1].length} recorded, ${counted[1].more} more`]);

  // Values that make no sense are refused at the control.
  await page.fill("#bpm", "0");
  await page.click("#play");
  const refused = await page.evaluate(() => [document.getElementById("bpm").validity.valid, document.getElementById("status").textContent, !!document.querySelector("#picture .playing")]);
  record("a tempo of 0 is refused with a word", !refused[0] && /4 to 1000/.test(refused[1]) && !refused[2] ? [] : [JSON.stringify(refused)]);
  await page.fill("#bpm", "100");

  // Any screen: at 390 pixels the editor and the picture stack; printing
  // gives the picture alone; a dark system gets a dark page.
  await page.setViewportSize({ width: 390, height: 844 });
  const stacked = await page.evaluate(() => {
    const a = document.querySelector(".score").getBoundingClientRect();
    const b = document.querySelector(".roll").getBoundingClientRect();
    return b.top >= a.bottom - 1 && a.width > 300;
  });
  const small = await page.$$eval("button, input, select, label.button", (all) => all.filter((e) => e.offsetParent && e.getBoundingClientRect().height < 24).map((e) => e.id || e.textContent));
  record("at 390 pixels the editor and the picture stack, and every control is at least 24 pixels high",
         stacked && small.length === 0 ? [] : [JSON.stringify({ stacked, small })]);
  await page.setViewportSize({ width: 1300, height: 900 });
  await page.emulateMedia({ media: "print" });
  const printed = await page.evaluate(() => [getComputedStyle(document.querySelector("header")).display, getComputedStyle(document.getElementById("picture")).overflow]);
  record("printing gives the whole roll and nothing else", printed[0] === "none" && printed[1] === "visible" ? [] : [JSON.stringify(printed)]);
  await page.emulateMedia({ media: "screen", colorScheme: "dark" });
  const dark = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  record("a dark theme follows the system", dark === "rgb(28, 27, 25)" ? [] : [dark]);
  await page.emulateMedia({ colorScheme: "light" });

  // axe-core finds nothing serious or critical, in light and dark.
  const axeSource = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "..", "web", "node_modules", "axe-core", "axe.min.js"), "utf8");
  await page.addScriptTag({ content: axeSource });
  for (const scheme of ["light", "dark"]) {
    await page.emulateMedia({ colorScheme: scheme });
    const found = await page.evaluate(async () => (await window.axe.run(document)).violations
      .filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`));
    record(`axe-core finds nothing serious or critical (${scheme})`, found.length === 0 ? [] : found);
  }
  await page.emulateMedia({ colorScheme: "light" });

  // A file of the page missing: the page says so.
  const bare = await browser.newContext({ serviceWorkers: "block" });
  const broken = await bare.newPage();
  await broken.route("**/vok.wasm", (route) => route.fulfill({ status: 404, body: "" }));
  await broken.goto(address);
  await broken.getByText(/^The page could not start/).waitFor({ timeout: 10000 }).catch(() => {});
  const said = await broken.textContent("#status");
  record("a missing file of the page is said, not left blank",
         /could not start: vok\.wasm could not be loaded \(404/.test(said) ? [] : [`status '${said}'`]);
  await bare.close();
  // The cache is named after the build, and the older ones go.
  const caches = await page.evaluate(async () => (await caches.keys()));
  record("the page's cache is named after its build",
         caches.length === 1 && /^vok-page-[0-9a-f]{16}$/.test(caches[0]) ? [] : [JSON.stringify(caches)]);
  if (options.screenshot) {
    await setText(page, "Ode to Joy, with a mistake\nC-2C-3E-3\nE-3\nF-3\nH-3\nG-3\nEND\n");
    await page.waitForTimeout(400);
    await page.evaluate(() => { document.getElementById("status").textContent = ""; });
    await page.screenshot({ path: options.screenshot });
  }
} finally {
  await browser.close();
  server.close();
}
console.log(`web_page: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
