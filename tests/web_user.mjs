// The page as its users try it, each scenario on a fresh page of its own, in
// headless Chromium (Debian's) driven by playwright-core, through what a user
// sees: roles, labels and visible text. The score is read as a user gets it,
// by "Download the score"; rolls, imports and pictures are held against the
// vok program run on the same files, and every state against axe-core.
//
//   node tests/web_user.mjs --page build/web --program build/vok_compiler --vok build/vok [--only WORDS]
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium } from "../web/node_modules/playwright-core/index.mjs";

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const pageFolder = path.resolve(options.page || "web/dist");
const vokProgram = path.resolve(options.vok);
const top = path.join(path.dirname(new URL(import.meta.url).pathname), "..");
const axeSource = fs.readFileSync(path.join(top, "web", "node_modules", "axe-core", "axe.min.js"), "utf8");
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "vok_web_user_"));

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`]).stdout.toString().trim();
    if (found) return found;
  }
  throw new Error("no Chromium found: install it (Debian: chromium) or set CHROMIUM");
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
const server = http.createServer((request, response) => {
  const name = path.join(pageFolder, decodeURIComponent(new URL(request.url, "http://x").pathname));
  const file = fs.existsSync(name) && fs.statSync(name).isDirectory() ? path.join(name, "index.html") : name;
  if (!file.startsWith(pageFolder) || !fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({
  executablePath: chromiumPath(), headless: true,
  args: ["--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
});

let passed = 0;
let failed = 0;
// A scenario: a fresh browser (nothing kept), a page opened and ready; the
// questions the page asks are answered by |answer| and recorded.
// The page is opened at |at|; --only WORDS runs the scenarios whose names hold them.
async function scenario(name, body, { viewport = { width: 1280, height: 800 }, answer = () => true, at = address, touch = false } = {}) {
  if (options.only && !name.includes(options.only)) return;
  const context = await browser.newContext({ acceptDownloads: true, viewport, serviceWorkers: "block", hasTouch: touch, isMobile: touch });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.questions = [];
  page.on("dialog", (d) => {
    if (d.type() === "beforeunload") { d.accept(); return; }  // leaving the page: always
    page.questions.push(d.message());
    if (answer(d.message())) d.accept(); else d.dismiss();
  });
  const problems = [];
  try {
    await open(page, at);
    await body(page, problems, context);
  } catch (error) {
    problems.push(String(error.stack || error));
  }
  if (errors.length) problems.push(...errors.map((e) => `script error: ${e}`));
  await context.close();
  if (problems.length) {
    failed++;
    console.log(`FAIL ${name}`);
    for (const p of problems) console.log(`    ${p}`);
  } else {
    passed++;
    console.log(`ok   ${name}`);
  }
}

async function open(page, where = address) {
  await page.goto(where);
  await page.getByRole("textbox", { name: "Score" }).waitFor();
  await page.getByText(/^None: vok_compiler converts this score\.$|^Line \d+/).first().waitFor();
}

function check(problems, what, good, seen) {
  if (!good) problems.push(`${what}: ${typeof seen === "string" ? seen : JSON.stringify(seen)}`);
}

const editor = (page) => page.getByRole("textbox", { name: "Score" });
const button = (page, name) => page.getByRole("button", { name, exact: true });
const status = (page) => page.locator("header").getByRole("status").first();
const figures = (page) => page.getByText(/^\d+ rows?, \d+ holes?/);

// Puts |text| in the editor as typed: all of it chosen, then typed over.
async function typeScore(page, text) {
  await editor(page).click();
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await page.keyboard.insertText(text);
  await page.waitForTimeout(250);
}

// The score as a user saves it.
async function savedScore(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), button(page, "Download the score (.txt)").click()]);
  return fs.readFileSync(await download.path(), "utf8");
}

async function downloaded(page, name) {
  const [download] = await Promise.all([page.waitForEvent("download"), button(page, name).click()]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

// Opens |file| as a user does: the Open button, then the browser's chooser.
async function openFile(page, file) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"),
    button(page, "Open a score, a roll, a MIDI file or MusicXML…").click()]);
  await chooser.setFiles(file);
}

// What axe-core finds serious or critical.
async function axe(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: axeSource });
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`));
}

// A MIDI file of format 1 with a track of its own for each list of
// [tick, key, length] notes, at 96 ticks a beat.
function midiFile(tracks) {
  const number = (n) => { const bytes = [n & 0x7f]; while ((n >>= 7)) bytes.unshift((n & 0x7f) | 0x80); return bytes; };
  const chunk = (tag, body) => [...Buffer.from(tag), (body.length >>> 24) & 255, (body.length >>> 16) & 255,
                                (body.length >>> 8) & 255, body.length & 255, ...body];
  const out = chunk("MThd", [0, 1, 0, tracks.length, 0, 96]);
  for (const notes of tracks) {
    const events = [];
    for (const [at, key, length] of notes) events.push([at, 0x90, key, 80], [at + length, 0x80, key, 0]);
    events.sort((a, b) => a[0] - b[0]);
    const body = [];
    let now = 0;
    for (const [at, ...e] of events) { body.push(...number(at - now), ...e); now = at; }
    body.push(0, 0xff, 0x2f, 0);
    out.push(...chunk("MTrk", body));
  }
  return Buffer.from(out);
}

const vokImport = (file, args = []) => execFileSync(vokProgram, ["import", file, "-o", "-", "-q", ...args], { encoding: "utf8" });

const tune = ["Typing tune"];
for (let i = 0; i < 40; i++) tune.push(["C-2", "D-2", "E-2", "F-2"][i % 4]);
const tuneText = `${tune.join("\n")}\nEND\n`;

// No work lost.

await scenario("types while it plays: what is typed lands where it is typed", async (page, problems) => {
  await typeScore(page, tuneText);
  await page.getByLabel("Tempo in beats a minute").fill("400");
  // The cursor at the end of the second line, then Play.
  await editor(page).click();
  await page.keyboard.press("Control+Home");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("End");
  await button(page, "Play").click();
  await editor(page).focus();
  const marked = new Set();
  for (const note of ["E-2", "G-2", "C-3"]) {
    await page.waitForTimeout(300);
    marked.add(await page.locator(".cm-sounding").textContent().catch(() => ""));
    await page.keyboard.type(note);
  }
  const rows = await page.locator("#picture .playing").getAttribute("data-row");
  await button(page, "Stop").click();
  const lines = (await savedScore(page)).split("\n");
  check(problems, "the second line holds what was typed, in order", lines[1] === "C-2E-2G-2C-3", lines.slice(0, 4));
  check(problems, "no other line changed", lines.slice(2).join("\n") === tune.slice(2).join("\n") + "\nEND\n", lines.slice(2, 6));
  check(problems, "the sounding line is marked in the editor as it moves", marked.size >= 2, [...marked]);
  check(problems, "the sounding row is marked in the picture", +rows > 3, rows);
  check(problems, "the mark goes when it stops", (await page.locator(".cm-sounding").count()) === 0, "still marked");
});

await scenario("plays an edit made while playing from the next row on", async (page, problems) => {
  await typeScore(page, tuneText);
  await page.getByLabel("Tempo in beats a minute").fill("120");
  await button(page, "Play").click();
  await page.waitForTimeout(300);
  // Lines far below: the rows not yet played take the edit.
  await editor(page).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("End");
  await page.keyboard.type("xxx");
  await page.waitForTimeout(400);
  const said = await status(page).textContent();
  const sounding = await page.locator(".cm-sounding").count();
  await button(page, "Stop").click();
  check(problems, "playing is said once, not row by row", said === "Playing 40 rows.", said);
  check(problems, "still playing after the edit", sounding === 1, `${sounding} lines marked`);
});

// A link to |text|, as "Copy a link to this score" gives it, made in a
// browser of its own.
async function linkTo(text) {
  const context = await browser.newContext({ serviceWorkers: "block", viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await open(page);
  await typeScore(page, text);
  await button(page, "Copy a link to this score").click();
  const field = page.getByLabel("Link to this score");
  await field.waitFor();
  const link = await field.inputValue();
  const url = page.url();
  await context.close();
  return { link, url };
}

const shared = await linkTo("Shared tune\nC-2\nE-2\nEND\n");

await scenario("copies a link: it is shown beside the button, the address is left alone", async (page, problems) => {
  check(problems, "a link to the page with the score after #score=", shared.link.startsWith(`${address}#score=`), shared.link);
  check(problems, "the address holds no score", !shared.url.includes("#"), shared.url);
});

await scenario("follows a link, edits, reloads: the edits stay", async (page, problems) => {
  check(problems, "the link's score is open", /Shared tune/.test(await editor(page).textContent()), await editor(page).textContent());
  check(problems, "the address is cleared once read", page.url() === address, page.url());
  check(problems, "the status says it is the link's score", /link you followed, "Shared tune"/.test(await status(page).textContent()),
        await status(page).textContent());
  await editor(page).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type("\tmy remark");
  await page.waitForTimeout(400);
  await page.reload();
  await page.getByRole("textbox", { name: "Score" }).waitFor();
  await page.waitForTimeout(300);
  check(problems, "after the reload, the edited score", (await savedScore(page)) === "Shared tune\nC-2\nE-2\nEND\n\tmy remark",
        await editor(page).textContent());
  check(problems, "nothing asked", page.questions.length === 0, page.questions);
}, { at: shared.link });

await scenario("opens a link over newer work and says no: the work is kept, both named", async (page, problems) => {
  await typeScore(page, "Newer tune\nC-2\nD-2\nEND\n");
  await page.waitForTimeout(400);
  await page.goto("about:blank");
  await open(page, shared.link);
  await page.waitForTimeout(300);
  check(problems, "the question names both scores",
        page.questions.length === 1 && /"Shared tune"/.test(page.questions[0]) && /"Newer tune"/.test(page.questions[0]), page.questions);
  check(problems, "the newer work is kept", (await savedScore(page)) === "Newer tune\nC-2\nD-2\nEND\n", "replaced");
  check(problems, "the address is cleared", page.url() === address, page.url());
  await page.reload();
  await page.getByRole("textbox", { name: "Score" }).waitFor();
  await page.waitForTimeout(300);
  check(problems, "a reload then asks nothing and keeps it",
        page.questions.length === 1 && /Newer tune/.test(await editor(page).textContent()), page.questions);
}, { answer: () => false });

await scenario("follows a link in the open page over other work and says yes: the link's score opens", async (page, problems) => {
  await typeScore(page, "Mine\nC-2\nEND\n");
  await page.goto(shared.link);
  await page.waitForTimeout(300);
  check(problems, "asked once, naming both", page.questions.length === 1 && /"Mine"/.test(page.questions[0]) &&
        /"Shared tune"/.test(page.questions[0]), page.questions);
  check(problems, "the link's score is open", (await savedScore(page)) === "Shared tune\nC-2\nE-2\nEND\n", "not opened");
  check(problems, "the address is cleared", page.url() === address, page.url());
});

await scenario("opens one song after another: each starts from its own choices", async (page, problems) => {
  const midi = path.join(folder, "duet.mid");
  fs.writeFileSync(midi, midiFile([[[0, 60, 96], [96, 64, 96]], [[0, 55, 192], [192, 52, 96]]]));
  const xml = path.join(folder, "duo.musicxml");
  fs.writeFileSync(xml, `<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><work><work-title>Duo</work-title></work>
<part-list><score-part id="P1"><part-name>Flute</part-name></score-part><score-part id="P2"><part-name>Oboe</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>
<note><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration></note></measure></part>
<part id="P2"><measure number="1"><attributes><divisions>1</divisions></attributes>
<note><pitch><step>G</step><octave>3</octave></pitch><duration>2</duration></note></measure></part>
</score-partwise>
`);
  await openFile(page, midi);
  await page.getByText(/^duet\.mid: /).waitFor();
  const opened = await savedScore(page);
  check(problems, "the MIDI file opens with all its tracks, as vok import does", opened === vokImport(midi), [opened, vokImport(midi)]);
  check(problems, "the status says all tracks were taken", /all tracks/.test(await status(page).textContent()), await status(page).textContent());
  // Track 2 alone, a shift of 2 and 2 rows a beat, for this file.
  await page.getByRole("checkbox", { name: /^track 1:/ }).uncheck();
  await page.getByLabel("Shift in semitones, or auto").fill("2");
  await page.getByLabel("Rows a beat for MIDI files and MusicXML").selectOption("2");
  await button(page, "Import again with these choices").click();
  await status(page).getByText(/track 2/).waitFor();
  check(problems, "imported again with track 2, as vok import --track 2 does",
        (await savedScore(page)) === vokImport(midi, ["--track", "2", "--shift", "2", "--rows-per-beat", "2"]), await status(page).textContent());
  await openFile(page, xml);
  await page.getByText(/^duo\.musicxml: /).waitFor();
  check(problems, "the next file opens with all its parts, as vok import does", (await savedScore(page)) === vokImport(xml),
        await status(page).textContent());
  const said = await status(page).textContent();
  check(problems, "the status names what was taken", /all parts, the fitting grid, the automatic shift/.test(said), said);
  const parts = page.getByRole("group", { name: /tracks or parts of the song/ }).getByRole("checkbox");
  const choices = [(await parts.count()) === 2 && (await parts.nth(0).isChecked()) && (await parts.nth(1).isChecked()) ? "0" : "not all",
                   await page.getByLabel("Shift in semitones, or auto").inputValue(),
                   await page.getByLabel("Rows a beat for MIDI files and MusicXML").inputValue()];
  check(problems, "the choices are back to their defaults", JSON.stringify(choices) === '["0","auto","0"]', choices);
  await parts.nth(0).uncheck();
  await parts.nth(1).uncheck();
  await button(page, "Import again with these choices").click();
  check(problems, "with nothing checked, nothing is imported and the status says so",
        /^duo\.musicxml: check a part to take/.test(await status(page).textContent()) && (await savedScore(page)) === vokImport(xml),
        await status(page).textContent());
});

await scenario("imports songs that give warnings: each said beside the summary, as vok import says it", async (page, problems) => {
  // A note struck again too soon for the comb, from vok midi.
  const fastScore = path.join(folder, "fast.txt");
  fs.writeFileSync(fastScore, "Fast\ttempo 100 bpm, 4 rows per beat\nC-3\nC-3\n\n\nC-3\nEND\n");
  const fast = path.join(folder, "fast.mid");
  execFileSync(vokProgram, ["midi", fastScore, "-o", fast, "-q"]);
  // An event without its status byte right after a meta event.
  const running = path.join(folder, "running.mid");
  const body = [0, 0x90, 60, 80, 0, 0xff, 0x01, 1, 0x78, 48, 60, 0, 0, 0x90, 64, 80, 48, 0x80, 64, 0, 0, 0xff, 0x2f, 0];
  fs.writeFileSync(running, Buffer.from([...Buffer.from("MThd"), 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                         ...Buffer.from("MTrk"), 0, 0, 0, body.length, ...body]));
  // A grace note and a cue note left out, a repeat played fewer times than written.
  const ornate = path.join(folder, "ornate.musicxml");
  fs.writeFileSync(ornate, `<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><work><work-title>Ornate</work-title></work>
<part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes>
<barline location="left"><repeat direction="forward"/></barline>
<note><grace/><pitch><step>D</step><octave>4</octave></pitch></note>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration></note>
<note><cue/><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration></note>
<note><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration></note>
<barline location="right"><repeat direction="backward" times="20"/></barline></measure></part>
</score-partwise>
`);
  // What vok import says of the file that warns or tells what was left out or cut short.
  const warned = (file, args = []) => {
    const run = spawnSync(vokProgram, ["import", file, "-o", "-", ...args], { encoding: "utf8" });
    return run.stderr.split("\n").filter((line) => /: (warning: |\d+ notes? struck again|\d+ \w+ notes? left out|the repeat of bar)/.test(line))
      .map((line) => line.replace(/^vok: [^:]*: /, `${path.basename(file)}: `));
  };
  const shown = async () => page.getByRole("list", { name: "Warnings of the import" }).getByRole("listitem").allTextContents();
  const cases = [[fast, [], /struck again too soon/], [running, [], /without a status byte/],
                 [ornate, [], /grace note left out[^]*cue note left out/]];
  for (const [file, args, kinds] of cases) {
    await openFile(page, file);
    await status(page).getByText(new RegExp(`^${path.basename(file).replace(".", "\\.")}: .*notes read`)).first().waitFor();
    const words = await shown();
    const said = warned(file, args);
    check(problems, `${path.basename(file)}: the warnings are those vok import says, in its words`,
          kinds.test(said.join("\n")) && JSON.stringify(words) === JSON.stringify(said), [words, said]);
  }
  check(problems, "the repeat cut short is said", (await shown()).some((w) => /the repeat of bar 1 is played 16 times of the 20 written/.test(w)),
        await shown());
  // Imported again on a grid that does not keep it.
  await openFile(page, fast);
  await status(page).getByText(/^fast\.mid: /).first().waitFor();
  await page.getByLabel("Rows a beat for MIDI files and MusicXML").selectOption("1");
  await button(page, "Import again with these choices").click();
  await status(page).getByText(/1 row a beat/).first().waitFor();
  const words = await shown();
  const said = warned(fast, ["--rows-per-beat", "1"]);
  check(problems, "on a grid asked for that does not keep the music, the page warns as vok import does",
        /the grid asked for does not keep the music/.test(said.join("\n")) && JSON.stringify(words) === JSON.stringify(said), [words, said]);
  // A song without warnings shows none.
  const plain = path.join(folder, "plain.mid");
  fs.writeFileSync(plain, midiFile([[[0, 60, 96], [96, 64, 96]]]));
  await openFile(page, plain);
  await status(page).getByText(/^plain\.mid: /).first().waitFor();
  check(problems, "a song that gives no warning shows none", warned(plain).length === 0 &&
        (await page.getByRole("list", { name: "Warnings of the import" }).count()) === 0, warned(plain));
});

await scenario("starts a new score: a short template, the title marking changes", async (page, problems) => {
  await typeScore(page, "Work\nC-2\nEND\n");
  check(problems, "the title marks unsaved changes", (await page.title()).startsWith("* Work"), await page.title());
  await savedScore(page);
  check(problems, "saved, the title has no mark", (await page.title()).startsWith("Work"), await page.title());
  await button(page, "New score").click();
  const score = await savedScore(page);
  check(problems, "the template is short, with a name, a row and END", score.split("\n").length < 10 && /^New tune\n/.test(score) &&
        /\nEND\n$/.test(score), score);
  await page.waitForTimeout(300);
  check(problems, "the template converts", (await figures(page).textContent()).endsWith("complete"), await figures(page).textContent());
  await typeScore(page, "Another\nD-2\nEND\n");
  await button(page, "New score").click();
  check(problems, "new over unsaved work asks first", page.questions.length === 1 && /not saved/.test(page.questions[0]), page.questions);
});

// Punching on the picture. Where a row's lane lies, as vok svg draws it:
// lanes 16 pixels wide from x 48, rows 12 pixels high from y 64, the lowest
// note G-1 in lane 0.
const LANE_NAMES = ["G-1", "G#1", "A-1", "A#1", "B-1", "C-2", "C#2", "D-2", "D#2", "E-2", "F-2", "F#2", "G-2"];
async function spot(page, row, note) {
  const image = page.getByRole("img", { name: /^Picture of the roll/ });
  const box = await image.boundingBox();
  const scale = box.width / (await image.evaluate((i) => i.naturalWidth));
  return { x: (48 + 16 * LANE_NAMES.indexOf(note) + 8) * scale, y: (64 + 12 * (row - 1) + 6) * scale };
}

async function clickPicture(page, row, note) {
  await page.getByRole("img", { name: /^Picture of the roll/ }).click({ position: await spot(page, row, note) });
  await page.waitForTimeout(200);
}

await scenario("punches a tune on the picture with the mouse", async (page, problems) => {
  await typeScore(page, "Punched\nC-2\tfirst\nEND\n");
  await page.getByText("1 row, 1 hole, lowest C-2, highest C-2, complete").waitFor();
  await clickPicture(page, 1, "E-2");
  check(problems, "a note punched is added at the end of the row's notes", (await savedScore(page)) === "Punched\nC-2E-2\tfirst\nEND\n",
        await editor(page).textContent());
  await clickPicture(page, 1, "C-2");
  check(problems, "a hole clicked again is taken away", (await savedScore(page)) === "Punched\nE-2\tfirst\nEND\n", await editor(page).textContent());
  // Below the last row: rows are added up to the one clicked.
  await clickPicture(page, 3, "G-2");
  await page.getByText("3 rows, 2 holes, lowest E-2, highest G-2, complete").waitFor({ timeout: 3000 }).catch(() => {});
  check(problems, "a row past the last is added, with the rest between", (await savedScore(page)) === "Punched\nE-2\tfirst\n\nG-2\nEND\n",
        await editor(page).textContent());
  check(problems, "the figures follow", /^3 rows, 2 holes/.test(await figures(page).textContent()), await figures(page).textContent());
  check(problems, "the punch is said", /row 3, G2: punched, 2 rows added/.test(await page.getByRole("region", { name: "The roll" }).getByRole("status").textContent()),
        await page.getByRole("region", { name: "The roll" }).getByRole("status").textContent());
  // The roll made of the punched score is vok_compiler's.
  const roll = (await downloaded(page, "Download the roll (.vok)")).bytes;
  const file = path.join(folder, "punched.txt");
  fs.writeFileSync(file, "Punched\nE-2\tfirst\n\nG-2\nEND\n");
  execFileSync(path.resolve(options.program), [file], { input: "\n" });
  check(problems, "its roll is vok_compiler's", roll.equals(fs.readFileSync(file.replace(/txt$/, "vok"))), "another roll");
});

await scenario("punches under a TRANSPOSE: the note is written as it is transposed", async (page, problems) => {
  await typeScore(page, "Moved\nTRANSPOSE,2\nC-2\nA-1xxxC-2\nEND\n");
  await page.getByText(/^2 rows, 2 holes/).waitFor();
  await clickPicture(page, 1, "E-2");
  await clickPicture(page, 1, "D-2");
  // On the second row, only what follows "xxx" sounds: B-1 is not punched there.
  await clickPicture(page, 2, "B-1");
  await clickPicture(page, 2, "D-2");
  check(problems, "E-2 is written D-2; the D-2 clicked is C-2 taken away; B-1 is written A-1",
        (await savedScore(page)) === "Moved\nTRANSPOSE,2\nD-2\nA-1xxxA-1\nEND\n", await editor(page).textContent());
});

await scenario("punches notes as vok_compiler reads them: past octaves 1 to 4, after a token in any letters", async (page, problems) => {
  // G-0 at TRANSPOSE,12 sounds as G-1; "éx" is one token of three bytes
  // (no note), and so is each letter of the remark two.
  await typeScore(page, "Far\nTRANSPOSE,12\nG-0\néxC-1\tété\nEND\n");
  await page.waitForTimeout(500);
  const said = page.getByRole("region", { name: "The roll" }).getByRole("status");
  await clickPicture(page, 1, "G-1");
  check(problems, "the G-0 that sounds as G-1 is taken away", (await said.textContent()) === "row 1, G1: taken away", await said.textContent());
  await clickPicture(page, 1, "G#1");
  check(problems, "G#1 is written G#0", (await said.textContent()) === "row 1, G#1: punched", await said.textContent());
  await clickPicture(page, 2, "E-2");
  await clickPicture(page, 2, "C-2");
  check(problems, "E-2 is written E-1 before the remark, and C-1 taken away after the token",
        (await savedScore(page)) === "Far\nTRANSPOSE,12\nG#0\néxE-1\tété\nEND\n", await editor(page).textContent());
});

await scenario("punches by touch on a phone", async (page, problems) => {
  await typeScore(page, "Tapped\nC-2\nEND\n");
  await page.getByText(/^1 row, 1 hole/).waitFor();
  const image = page.getByRole("img", { name: /^Picture of the roll/ });
  const fitted = await page.getByRole("region", { name: "The picture of the roll" }).evaluate((b) => b.scrollWidth <= b.clientWidth + 1);
  check(problems, "the picture fits the phone's width", fitted, "wider");
  await image.tap({ position: await spot(page, 2, "E-2") });
  await page.waitForTimeout(200);
  check(problems, "a tap punches", (await savedScore(page)) === "Tapped\nC-2\nE-2\nEND\n", await editor(page).textContent());
}, { viewport: { width: 390, height: 844 }, touch: true });

await scenario("punches with the keyboard alone: a grid cursor, each step said", async (page, problems) => {
  await typeScore(page, "Keys\nC-2\nEND\n");
  await page.getByText(/^1 row, 1 hole/).waitFor();
  const said = page.getByRole("region", { name: "The roll" }).getByRole("status");
  await page.getByRole("region", { name: "The picture of the roll" }).focus();
  check(problems, "the cursor starts on the first row, first lane", /^Row 1, G1: not punched/.test(await said.textContent()), await said.textContent());
  for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowRight");
  check(problems, "on C-2 it says punched", (await said.textContent()) === "Row 1, C2: punched", await said.textContent());
  const ring = await page.locator("#grid-cursor").boundingBox();
  const image = await page.getByRole("img", { name: /^Picture of the roll/ }).boundingBox();
  check(problems, "the grid cursor is drawn on the lane", ring && Math.abs(ring.x - image.x - (48 + 5 * 16)) < 2, [ring, image]);
  await page.keyboard.press("Space");
  check(problems, "Space takes it away", (await said.textContent()) === "row 1, C2: taken away", await said.textContent());
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Space");
  check(problems, "Space on a row below the last adds it", (await said.textContent()) === "row 2, D2: punched, 1 row added", await said.textContent());
  check(problems, "the text holds what was punched", (await savedScore(page)) === "Keys\n\nD-2\nEND\n", await editor(page).textContent());
  await page.getByRole("region", { name: "The picture of the roll" }).focus();
  await page.keyboard.press("Control+Z");
  check(problems, "Ctrl+Z on the picture undoes the punch", (await savedScore(page)) === "Keys\n\nEND\n", await editor(page).textContent());
  await page.getByRole("region", { name: "The picture of the roll" }).focus();
  await page.keyboard.press("Control+Y");
  check(problems, "Ctrl+Y redoes it", (await savedScore(page)) === "Keys\n\nD-2\nEND\n", await editor(page).textContent());
});

await scenario("undoes and redoes punches, typing and imports with the buttons", async (page, problems) => {
  await typeScore(page, "Steps\nC-2\nEND\n");
  await page.getByText(/^1 row, 1 hole/).waitFor();
  await clickPicture(page, 1, "E-2");
  await openFile(page, path.join(top, "examples", "ode_to_joy.vok"));
  await page.getByText("ode_to_joy.vok: decompiled").waitFor();
  await button(page, "Undo").click();
  check(problems, "the import undone", (await savedScore(page)) === "Steps\nC-2E-2\nEND\n", await editor(page).textContent());
  await button(page, "Undo").click();
  check(problems, "the punch undone", (await savedScore(page)) === "Steps\nC-2\nEND\n", await editor(page).textContent());
  await button(page, "Redo").click();
  await button(page, "Redo").click();
  check(problems, "both redone", /^Ode to Joy/.test(await savedScore(page)), await editor(page).textContent());
  check(problems, "nothing left to redo: the button is greyed", await button(page, "Redo").isDisabled(), "enabled");
});

// Everyone can use it.

await scenario("moves through the page with Tab alone: the focus is always seen", async (page, problems) => {
  const seen = [];
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press("Tab");
    const focus = await page.evaluate(() => {
      const e = document.activeElement;
      const box = e.getBoundingClientRect();
      const style = getComputedStyle(e);
      const ringed = (s) => s.outlineStyle !== "none" && parseFloat(s.outlineWidth) > 0;
      return { name: e.getAttribute("aria-label") || e.textContent.trim().slice(0, 30) || e.id || e.tagName,
               shown: box.width > 4 && box.height > 4 && style.visibility !== "hidden" && style.opacity !== "0",
               ring: ringed(style) || ringed(getComputedStyle(e.closest(".cm-editor") || e)), editor: !!e.closest(".cm-editor") };
    });
    seen.push(focus.name);
    if (!focus.shown || !focus.ring) problems.push(`Tab ${i + 1} on "${focus.name}": ${focus.shown ? "no focus ring" : "not visible"}`);
    if (focus.editor) break;
  }
  check(problems, "the first Tab lands on the first button", seen[0] === "New score", seen);
});

await scenario("reads the status where it acts, in a live region", async (page, problems) => {
  await openFile(page, path.join(top, "examples", "ode_to_joy.vok"));
  await page.getByText("ode_to_joy.vok: decompiled").waitFor();
  const place = await page.getByText("ode_to_joy.vok: decompiled").boundingBox();
  const opener = await button(page, "Open a score, a roll, a MIDI file or MusicXML…").boundingBox();
  check(problems, "the status is on the first screen, just below the button", place.y + place.height < 800 && place.y - opener.y < 200,
        [place, opener]);
  await page.getByLabel("Beat length in millimetres").fill("0.5");
  await button(page, "Download strips (PDF)").click();
  const strips = page.getByRole("group", { name: "Strips at real scale, to print and punch or cut" }).getByRole("status");
  await strips.getByText(/No strips: beat/).waitFor();
  const near = await strips.boundingBox();
  const pdf = await button(page, "Download strips (PDF)").boundingBox();
  check(problems, "a strip's problem is said beside the strips' buttons", Math.abs(near.y - pdf.y) < 120, [near, pdf]);
  const live = await page.getByRole("list", { name: "Problems of the score" }).getAttribute("aria-live");
  check(problems, "the problems list is announced politely", live === "polite", live);
});

await scenario("types in a remark: the problems list is not read out again", async (page, problems) => {
  await typeScore(page, "Tune\nH-2\nC-2\t\nEND\n");
  await page.getByText("Line 2, column 1: error: 'H-2' is not a note: the pitch letters run from A to G").waitFor();
  await page.evaluate(() => {
    window.changes = 0;
    new MutationObserver((m) => { window.changes += m.length; })
      .observe(document.querySelector("[aria-label='Problems of the score']"), { subtree: true, childList: true, characterData: true });
  });
  await editor(page).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("End");
  await page.keyboard.type("a remark");
  await page.waitForTimeout(500);
  const changes = await page.evaluate(() => window.changes);
  check(problems, "the same problems, the list untouched", changes === 0, `${changes} changes`);
  await page.keyboard.type("\nG#4");
  await page.getByText(/^Line 4, column 1: error: 'G#4'/).waitFor();
});

await scenario("plays with a screen reader: playing is announced once", async (page, problems) => {
  await typeScore(page, tuneText);
  await page.getByLabel("Tempo in beats a minute").fill("600");
  await page.evaluate(() => {
    window.said = [];
    for (const region of document.querySelectorAll("[role=status], [aria-live]"))
      new MutationObserver(() => window.said.push(region.textContent)).observe(region, { subtree: true, childList: true, characterData: true });
  });
  await editor(page).click();
  await page.keyboard.press("Control+Home");
  const before = await page.evaluate(() => getSelection().anchorNode?.textContent);
  await button(page, "Play").click();
  await page.waitForFunction(() => +document.querySelector("#picture .playing")?.dataset.row >= 8);
  await button(page, "Stop").click();
  const said = await page.evaluate(() => window.said);
  check(problems, "said: playing, then stopped", JSON.stringify(said) === '["Playing 40 rows.","Stopped."]', said);
  await editor(page).focus();
  const after = await page.evaluate(() => getSelection().anchorNode?.textContent);
  check(problems, "the cursor did not move", before === after, [before, after]);
});

for (const [device, viewport] of [["a desktop", { width: 1280, height: 800 }], ["a phone", { width: 390, height: 844 }]]) {
  await scenario(`opens the page on ${device}: the editor and the picture on the first screen`, async (page, problems) => {
    const editorBox = await editor(page).boundingBox();
    const picture = page.getByRole("region", { name: "The picture of the roll" });
    const pictureBox = await picture.boundingBox();
    check(problems, "the editor starts on the first screen", editorBox.y + 60 < viewport.height, editorBox);
    check(problems, "the picture starts on the first screen, with room to see rows", pictureBox.y + 150 < viewport.height, pictureBox);
    const fitted = await picture.evaluate((box) => box.scrollWidth <= box.clientWidth + 1);
    check(problems, "the picture fits the width", device === "a desktop" || fitted, "wider than its box");
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    check(problems, "the page is no wider than the screen", wide <= viewport.width, wide);
  }, { viewport });
}

const midiSong = path.join(folder, "song.mid");
fs.writeFileSync(midiSong, midiFile([[[0, 60, 96], [96, 64, 96], [192, 67, 96]]]));
for (const [device, viewport] of [["a desktop", { width: 1280, height: 800 }], ["a phone", { width: 390, height: 844 }]]) {
  for (const scheme of ["light", "dark"]) {
    await scenario(`uses the page on ${device} in a ${scheme} theme: axe-core finds nothing serious`, async (page, problems) => {
      await page.emulateMedia({ colorScheme: scheme });
      check(problems, "at the start", true, "");
      problems.push(...(await axe(page)).map((v) => `at the start: ${v}`));
      await typeScore(page, "Wrong\nH-2\nC-2\tremark\n\tremark alone\nEND\n");
      await page.getByText(/^Line 2, column 1: error/).waitFor();
      await editor(page).click();
      await page.keyboard.press("Control+End");
      await page.keyboard.press("ArrowUp");
      problems.push(...(await axe(page)).map((v) => `with errors: ${v}`));
      await openFile(page, midiSong);
      await page.getByText(/^song\.mid: /).waitFor();
      problems.push(...(await axe(page)).map((v) => `after an import: ${v}`));
      await page.getByLabel("Tempo in beats a minute").fill("30");
      await button(page, "Play").click();
      await page.locator(".cm-sounding").waitFor();
      problems.push(...(await axe(page)).map((v) => `while playing: ${v}`));
      await button(page, "Stop").click();
    }, { viewport });
  }
}

// Downloads with errors shown.

await scenario("downloads the picture of a score with errors: what is drawn, the figures agreeing", async (page, problems) => {
  await typeScore(page, "Half done\nC-2E-2\nH-2\nG-2\nC-3E-3G-3\nEND\n");
  await page.getByText(/^Line 3, column 1: error/).waitFor();
  const said = await figures(page).textContent();
  const svg = (await downloaded(page, "Download the picture (.svg)")).bytes.toString();
  const shown = await page.getByRole("img", { name: /^Picture of the roll/ }).evaluate(async (img) => (await fetch(img.src)).text());
  check(problems, "the download is the picture shown", svg === shown, `${svg.length} and ${shown.length} bytes`);
  const rows = +/data-rows="(\d+)"/.exec(svg)[1];
  const holes = (svg.match(/h0/g) || []).length;
  check(problems, "the figures are the picture's", said === `${rows} rows, ${holes} holes, lowest C-2, highest G-3, unfinished: the score has errors` &&
        rows === 4 && holes === 6, [said, rows, holes]);
});

await scenario("points at the greyed-out roll download: it says why", async (page, problems) => {
  await typeScore(page, "Wrong\nH-2\nEND\n");
  await page.getByText(/^Line 2, column 1: error/).waitFor();
  const roll = button(page, "Download the roll (.vok)");
  const why = await roll.evaluate((b) => [b.disabled, b.title, document.getElementById(b.getAttribute("aria-describedby"))?.textContent]);
  check(problems, "greyed out, with a title and a description", why[0] && why[1] && why[1] === why[2], why);
  check(problems, "the reason is shown on the page", await page.getByText(why[1]).isVisible(), why[1]);
  await typeScore(page, "Right\nC-2\nEND\n");
  await page.getByText("None: vok_compiler converts this score.").waitFor();
  const mended = await roll.evaluate((b) => [b.disabled, b.title, b.getAttribute("aria-describedby")]);
  check(problems, "mended, it is a plain button again", JSON.stringify(mended) === '[false,"",null]', mended);
  check(problems, "and the reason is gone", !(await page.getByText(why[1]).isVisible()), "still shown");
});

// The figures once |good| says yes to them (polled from here, for as long
// as a busy machine needs), or as they are after 20 s.
async function figuresWhen(page, good) {
  let now = await figures(page).textContent();
  for (const end = Date.now() + 20000; Date.now() < end && !good(now);) {
    await page.waitForTimeout(50);
    now = await figures(page).textContent();
  }
  return now;
}

// A note typed and taken away, a key at a time, in the example, in 4,000
// lines (a roll so long is drawn near the view only) and in 20,000: the
// figures follow each key. How long the page's tasks take meanwhile is
// measured by bench/page.mjs, not here: a busy machine would fail a timed test.
await scenario("types a note and takes it away in the example, 4,000 and 20,000 lines", async (page, problems) => {
  for (const lines of [0, 4000, 20000]) {
    const shape = ["C-2E-2G-2", "D-3", "F#3A-3", "", "G-1C-4\tremark"];
    if (lines) {
      const file = path.join(folder, `long${lines}.txt`);
      fs.writeFileSync(file, ["Long"].concat(Array.from({ length: lines }, (_, i) => shape[i % 5]), ["END", ""]).join("\n"));
      await openFile(page, file);
      await page.getByText(new RegExp(`^${lines} rows`)).waitFor({ timeout: 30000 });
      await page.waitForTimeout(1000);  // the picture shown
    }
    const before = await figures(page).textContent();
    await editor(page).click();
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Home");
    // C-3 typed at the start of the third line (E-3 in the example, D-3 in
    // the others), each key checked: a pause longer than the check waits for.
    await page.keyboard.type("C-3", { delay: 150 });
    const holes = +/(\d+) holes?/.exec(before)[1];
    const typed = await figuresWhen(page, (f) => f.includes(`${holes + 1} holes`) && f.endsWith("complete"));
    for (let i = 0; i < 3; i++) { await page.keyboard.press("Backspace"); await page.waitForTimeout(150); }
    const back = await figuresWhen(page, (f) => f === before);
    await page.waitForTimeout(500);  // the last picture shown and painted
    check(problems, `${lines || "the example's"} lines: a note typed and taken away`,
          typed.includes(`${holes + 1} holes`) && back === before, [before, typed, back]);
  }
});

// Where the worker cannot start, the page does its work itself: the same
// tempo read, the same files made, the same .mxl unpacked and roll read.
await scenario("uses the page where its worker cannot start: the same files, made on the page", async (page, problems) => {
  await page.route("**/worker.js", (route) => route.fulfill({ status: 404, body: "" }));
  await open(page);
  const file = path.join(folder, "alone.txt");
  fs.writeFileSync(file, "Alone\ttempo 90 bpm, 2 rows per beat\nC-2E-2\tbar 1\nG-2\nC-3\tbar 2\nE-3G-3\nEND\n");
  await openFile(page, file);
  await page.getByText("alone.txt: opened").waitFor();
  await page.getByText(/^4 rows, 6 holes/).waitFor();
  const tempo = [await page.getByLabel("Tempo in beats a minute").inputValue(), await page.getByLabel("Rows a beat when playing").inputValue()];
  check(problems, "the score's tempo is taken", JSON.stringify(tempo) === '["90","2"]', tempo);
  const midiFile = path.join(folder, "alone.mid");
  execFileSync(vokProgram, ["midi", file, "-o", midiFile, "--force", "-q"]);
  for (const [name, wanted] of [["Download MIDI to listen to (.mid)", fs.readFileSync(midiFile)],
                                ["Download strips (PDF)", execFileSync(vokProgram, ["print", file, "-o", "-"])],
                                ["Download for a cutter (SVG)", execFileSync(vokProgram, ["cut", file, "-o", "-"])]]) {
    const got = await downloaded(page, name);
    check(problems, `${name}: what vok writes`, got.bytes.equals(wanted), `${got.bytes.length} bytes, ${wanted.length} wanted`);
  }
  const xml = path.join(folder, "alone.musicxml");
  fs.writeFileSync(xml, `<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list><score-part id="P1"><part-name>Flute</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions></attributes>
<note><pitch><step>C</step><octave>3</octave></pitch><duration>1</duration></note>
<note><pitch><step>E</step><octave>3</octave></pitch><duration>1</duration></note></measure></part>
</score-partwise>
`);
  const mxl = path.join(folder, "alone.mxl");
  execFileSync("python3", ["-c", `import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("META-INF/container.xml", '<container><rootfiles><rootfile full-path="alone.xml"/></rootfiles></container>')
    z.writestr("alone.xml", open(sys.argv[1]).read())`, xml, mxl]);
  await openFile(page, mxl);
  await page.getByText(/^alone\.mxl: .*notes read/).waitFor();
  const imported = execFileSync(vokProgram, ["import", mxl, "-o", "-", "-q"]).toString();
  check(problems, "a .mxl file is imported as vok import does", (await savedScore(page)) === imported, "another score");
  const roll = path.join(folder, "alone.vok");
  execFileSync(vokProgram, ["compile", file, "-o", roll, "-q"]);
  await openFile(page, roll);
  await page.getByText("alone.vok: decompiled").waitFor();
  check(problems, "a roll is decompiled as vok score does",
        (await savedScore(page)) === execFileSync(vokProgram, ["score", roll]).toString(), "another score");
});

await scenario("looks at the page's tab: it has an icon", async (page, problems) => {
  const icon = await page.evaluate(async () => {
    const link = document.querySelector("link[rel=icon]");
    if (!link) return "none";
    const img = new Image();
    img.src = link.href;
    await img.decode();
    return img.naturalWidth;
  });
  check(problems, "an icon that is drawn", icon > 0, icon);
});

await browser.close();
server.close();
fs.rmSync(folder, { recursive: true, force: true });
console.log(`web_user: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
