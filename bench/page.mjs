// The page's figures, taken in headless Chromium (Debian's, on PATH or in
// $CHROMIUM) as its users would meet them; figures to read, not checks:
// - a 20,000-line score: a keystroke until the figures are new and painted,
//   and the longest task while typing; the same for 4,000 lines and for
//   2,000, the longest roll drawn whole;
// - a score of 100,000 errors: the longest task after a keystroke;
// - a 200,000-line score opened as a file, until it is checked and drawn,
//   and the longest task while its picture is scrolled through;
// - a MIDI file of 100,000 rows (written by vok midi, from --vok, default
//   build/vok) opened, until imported, and the longest task meanwhile;
// - 20,000 rows played at 1000 beats a minute and 64 rows a beat: the
//   longest task on pressing Play, and how long they take against the time
//   they should take, on the audio clock;
// - 20,000 rows downloaded as MIDI, as strips (PDF) and for a cutter: until
//   each is downloaded, and the longest task meanwhile.
//
//   cmake --build build --target page && node bench/page.mjs [--page build/web] [--vok build/vok]
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { chromium } from "../web/node_modules/playwright-core/index.mjs";

const options = {};
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const folder = path.resolve(options.page || "build/web");
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
const server = http.createServer((request, response) => {
  const name = path.join(folder, new URL(request.url, "http://x").pathname);
  const file = fs.existsSync(name) && fs.statSync(name).isDirectory() ? path.join(name, "index.html") : name;
  if (!file.startsWith(folder) || !fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
  response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const chromiumPath = process.env.CHROMIUM ||
  ["chromium", "chromium-browser"].map((n) => spawnSync("sh", ["-c", `command -v ${n}`]).stdout.toString().trim()).find(Boolean);
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true,
                                        args: ["--autoplay-policy=no-user-gesture-required"] });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vok_page_bench_"));
try {
  const page = await browser.newPage({ viewport: { width: 1300, height: 900 } });
  page.on("dialog", (d) => d.accept());  // replacing the edited score
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  // Ready when the problems of the example are listed; the editor is found
  // by its role and label, and its text set through CodeMirror's view of it,
  // as the page ships nothing for tests.
  await page.getByText(/^None: vok_compiler converts this score\.$|^Line \d+/).first().waitFor();
  const scoreBox = page.getByRole("textbox", { name: "Score", exact: true });
  const setText = (text) => scoreBox.evaluate((box, t) => {
    const v = box.cmTile.root.view;
    v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: t } });
  }, text);
  const score = (lines) => {
    const text = ["Bench"];
    for (let i = 0; i < lines; i++) text.push(["C-2E-2G-2", "D-3", "F#3A-3", "", "G-1C-4\tremark"][i % 5]);
    return text.concat(["END", ""]).join("\n");
  };
  const figure = (what, value) => console.log(`${what.padEnd(62)} ${value}`);

  // Typing into a score: each keystroke until the figures change and a
  // frame is painted; the longest task meanwhile.
  const typing = async (lines) => {
    const shown = `${lines} rows`;
    await setText(score(lines));
    await page.waitForFunction((f) => document.getElementById("figures").textContent.startsWith(f), shown);
    await page.evaluate(() => {
      window.longest = 0;
      new PerformanceObserver((l) => { for (const e of l.getEntries()) window.longest = Math.max(window.longest, e.duration); })
        .observe({ type: "longtask", buffered: false });
    });
    const keystrokes = [];
    for (let i = 0; i < 10; i++) {
      keystrokes.push(await scoreBox.evaluate((box, n) => new Promise((resolve) => {
        const v = box.cmTile.root.view;
        const before = document.getElementById("figures").textContent;
        const start = performance.now();
        v.dispatch({ changes: { from: v.state.doc.line(3).from, insert: n % 2 ? "" : "C-3" } });
        if (n % 2) v.dispatch({ changes: { from: v.state.doc.line(3).from, to: v.state.doc.line(3).from + 3 } });
        const wait = () => (document.getElementById("figures").textContent !== before
          ? requestAnimationFrame(() => resolve(performance.now() - start)) : setTimeout(wait, 1));
        wait();
      }), i));
    }
    keystrokes.sort((a, b) => a - b);
    return { keystroke: keystrokes[5], longest: await page.evaluate(() => window.longest) };
  };
  const over = (ms) => (ms ? `${ms.toFixed(0)} ms` : "none over 50 ms");
  const typed = await typing(20000);
  figure("20,000 lines: a keystroke until checked, drawn and painted", `${typed.keystroke.toFixed(0)} ms (median of 10, includes the lint pause of 100 ms)`);
  figure("20,000 lines: the longest task while typing (tasks over 50 ms)", over(typed.longest));
  const near = await typing(4000);
  figure("4,000 lines: a keystroke until painted", `${near.keystroke.toFixed(0)} ms (median of 10)`);
  figure("4,000 lines: the longest task while typing", over(near.longest));
  const whole = await typing(2000);
  figure("2,000 lines, drawn whole: a keystroke until painted", `${whole.keystroke.toFixed(0)} ms (median of 10)`);
  figure("2,000 lines, drawn whole: the longest task while typing", over(whole.longest));

  // A score of 100,000 errors: the longest task after a keystroke.
  const wrong = ["Wrong"].concat(Array(100000).fill("H-2"), ["END", ""]).join("\n");
  await setText(wrong);
  await page.waitForFunction(() => /more problems/.test(document.getElementById("problems").textContent), null, { timeout: 60000 });
  await page.evaluate(() => { window.longest = 0; });
  await scoreBox.evaluate((box) => { const v = box.cmTile.root.view; v.dispatch({ changes: { from: v.state.doc.line(2).from, insert: "C-2" } }); });
  await page.waitForTimeout(2000);
  figure("100,000 errors: the longest task after a keystroke", over(await page.evaluate(() => window.longest)));

  // Opening 200,000 lines.
  const big = path.join(scratch, "big.txt");
  fs.writeFileSync(big, score(200000));
  const opened = await page.evaluate(() => { window.openedAt = performance.now(); return 0; });
  await page.setInputFiles("#open", big);
  await page.waitForFunction(() => /^200000 rows/.test(document.getElementById("figures").textContent), null, { timeout: 60000 });
  const took = await page.evaluate(() => performance.now() - window.openedAt);
  figure("200,000 lines opened as a file, until checked and drawn", `${(took + opened).toFixed(0)} ms`);
  // Scrolled through in twenty steps, each given the time to draw anew.
  await page.evaluate(() => { window.longest = 0; });
  for (let step = 1; step <= 20; step++) {
    await page.$eval("#picture", (b, s) => { b.scrollTop = (b.scrollHeight - b.clientHeight) * s / 20; }, step);
    await page.waitForTimeout(250);
  }
  figure("200,000 rows: the longest task while scrolled through", over(await page.evaluate(() => window.longest)));
  await page.$eval("#picture", (b) => { b.scrollTop = 0; });

  // A MIDI file opened: until its score is in the editor.
  const vokProgram = path.resolve(options.vok || "build/vok");
  if (fs.existsSync(vokProgram)) {
    const song = path.join(scratch, "song.txt");
    const midi = path.join(scratch, "song.mid");
    fs.writeFileSync(song, score(100000));
    spawnSync(vokProgram, ["midi", song, "-o", midi, "-q"]);
    await page.evaluate(() => { window.longest = 0; window.openedAt = performance.now(); });
    await page.setInputFiles("#open", midi);
    await page.waitForFunction(() => /song\.mid: .*notes read/.test(document.getElementById("status").textContent), null, { timeout: 120000 });
    const imported = await page.evaluate(() => performance.now() - window.openedAt);
    await page.waitForTimeout(1000);
    figure(`a MIDI file of ${(fs.statSync(midi).size / 1e6).toFixed(1)} MB opened, until imported`, `${imported.toFixed(0)} ms`);
    figure("  the longest task meanwhile (and the check after)", over(await page.evaluate(() => window.longest)));
  } else {
    figure("a MIDI file opened", `not measured: no ${vokProgram}`);
  }

  // Playing 20,000 rows at 1000 beats a minute and 64 rows a beat.
  await setText(score(20000));
  await page.waitForFunction(() => /^20000 rows/.test(document.getElementById("figures").textContent));
  await page.fill("#bpm", "1000");
  await page.fill("#rows-per-beat", "64");
  await page.evaluate(() => { window.longest = 0; });
  const start = Date.now();
  await page.click("#play");
  await page.waitForSelector("#picture .playing");
  await page.waitForTimeout(500);
  const pressed = await page.evaluate(() => window.longest);
  figure("20,000 rows: the longest task on pressing Play (over 50 ms)", pressed ? `${pressed.toFixed(0)} ms` : "none over 50 ms");
  await page.waitForFunction(() => /Played to the end/.test(document.getElementById("status").textContent), null, { timeout: 120000 });
  const seconds = (Date.now() - start) / 1000;
  figure("20,000 rows at 1000 bpm, 64 rows a beat: played in", `${seconds.toFixed(1)} s (the tempo gives ${(20000 / (1000 * 64 / 60)).toFixed(1)} s)`);

  // The files made of 20,000 rows: until each is downloaded, and the longest
  // task meanwhile.
  await page.fill("#bpm", "100");
  for (const [name, button] of [["MIDI", "Download MIDI to listen to (.mid)"], ["strips (PDF)", "Download strips (PDF)"],
                                ["for a cutter", "Download for a cutter (SVG)"]]) {
    await page.evaluate(() => { window.longest = 0; });
    const started = Date.now();
    const [download] = await Promise.all([page.waitForEvent("download", { timeout: 60000 }),
                                          page.getByRole("button", { name: button, exact: true }).click()]);
    await download.path();
    const took = Date.now() - started;
    await page.waitForTimeout(300);
    figure(`20,000 rows downloaded ${name}: until downloaded, the longest task`,
           `${took} ms, ${over(await page.evaluate(() => window.longest))}`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
