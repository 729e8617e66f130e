// The page: a score in the editor, every problem that vok check finds marked
// as it is typed, the roll's picture and figures beside it, playing, opening
// and downloading. Everything the score means comes from vok's own code,
// compiled to WebAssembly (vok_module.js).
import { EditorView, basicSetup } from "codemirror";
import { linter, lintGutter } from "@codemirror/lint";
import example from "../examples/ode_to_joy.txt";
import { loadVok } from "./vok_module.js";

// The picture's layout, as vok svg draws it: where row r (from 1) lies.

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
let vok;
let view;
let current = { roll: null, converted: false };
let picture = "";  // the SVG text of the roll as drawn last
let pictureUrl = null;

// vok counts columns in bytes of UTF-8; the editor in characters.
function offset(doc, line, column) {
  const l = doc.line(Math.min(Math.max(line, 1), doc.lines));
  let bytes = 0;
  let chars = 0;
  for (const ch of l.text) {
    if (bytes >= column - 1) break;
    bytes += encoder.encode(ch).length;
    chars += ch.length;
  }
  return l.from + chars;
}

function position(doc, p) {
  const l = doc.line(Math.min(Math.max(p.line, 1), doc.lines));
  const from = p.column <= 1 ? l.from : offset(doc, p.line, p.column);
  const to = p.endColumn > p.column ? offset(doc, p.line, p.endColumn) : Math.min(l.to, from + 3);
  return { from, to: Math.max(to, from) };
}

// The editor's changes for a problem's fix; the page's text has LF line ends,
// so only the fixes of lines and the END line apply here.
function changesOf(doc, fix) {
  const changes = [];
  for (const e of fix) {
    if (e.line > 0 && e.line <= doc.lines)
      changes.push({ from: offset(doc, e.line, e.column), to: offset(doc, e.line, e.endColumn), insert: e.text });
    else if (e.line === 0 && e.text === "END") {
      const text = doc.toString();
      changes.push({ from: doc.length, insert: (text === "" || text.endsWith("\n") ? "" : "\n") + "END\n" });
    }
  }
  return changes;
}

function applyFix(p) {
  const changes = changesOf(view.state.doc, p.fix);
  if (changes.length) view.dispatch({ changes });
}

function problemsOf(text) {
  const doc = view ? view.state.doc : null;
  return vok.check(text).map((p) => {
    const place = doc ? position(doc, p) : { from: 0, to: 0 };
    return { ...p, ...place };
  });
}

function listProblems(problems) {
  const list = $("problems");
  list.replaceChildren();
  for (const p of problems) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.className = p.severity;
    button.textContent = `Line ${p.line}${p.column ? ", column " + p.column : ""}: ${p.severity}: ${p.message}`;
    button.addEventListener("click", () => {
      view.dispatch({ selection: { anchor: p.from }, scrollIntoView: true });
      view.focus();
    });
    item.append(button);
    if (p.fix.length && changesOf(view.state.doc, p.fix).length) {
      const fix = document.createElement("button");
      fix.type = "button";
      fix.className = "fix";
      fix.textContent = "Fix";
      fix.setAttribute("aria-label", `Fix line ${p.line}: ${p.message}`);
      fix.addEventListener("click", () => { applyFix(p); view.focus(); });
      item.append(fix);
    }
    list.append(item);
  }
  if (problems.length === 0) list.innerHTML = "<li>None: vok_compiler converts this score.</li>";
}

// The roll, its picture and its figures, anew for the score.
function redraw(text) {
  const result = vok.compile(text);
  current = result;
  const figures = vok.figures(result.roll);
  $("figures").textContent = `${figures.rows} rows, ${figures.holes} holes, ` +
    (figures.holes ? `lowest ${figures.lowest}, highest ${figures.highest}, ` : "") +
    (result.converted ? "complete" : "unfinished: the score has errors");
  // Shown as an image: the browser draws it off the typing's way.
  picture = vok.draw(result.roll);
  if (pictureUrl) URL.revokeObjectURL(pictureUrl);
  pictureUrl = URL.createObjectURL(new Blob([picture], { type: "image/svg+xml" }));
  $("roll-image").src = pictureUrl;
  $("roll-image").alt = `Picture of the roll: ${figures.rows} rows, ${figures.holes} holes`;
  $("download-roll").disabled = !result.converted;
}

function check(editorView) {
  const text = editorView.state.doc.toString();
  const problems = problemsOf(text);
  listProblems(problems);
  redraw(text);
  return problems.map((p) => ({ from: p.from, to: p.to, severity: p.severity === "note" ? "info" : p.severity,
                                message: p.message,
                                actions: p.fix.length ? [{ name: "Fix", apply: () => applyFix(p) }] : [] }));
}

function setScore(text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  // A score that states its tempo (as vok import writes it) plays at it.
  const timing = vok.timing(text);
  if (timing.stated) {
    $("bpm").value = String(Math.round(timing.tempos[0].bpm * 1000) / 1000);
    $("rows-per-beat").value = String(timing.rowsPerBeat);
  }
}

function download(name, bytes, type) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function baseName() {
  const first = view.state.doc.line(1).text.trim().replace(/[^\w\- ]+/g, "").slice(0, 40);
  return first || "score";
}

// A file opened or dropped: a MIDI file is imported, a roll decompiled, any
// other file is a score.
async function openFile(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const starts = (s) => String.fromCharCode(...bytes.slice(0, s.length)) === s;
  if (starts("MThd")) {
    const shift = $("midi-shift").value.trim();
    const result = vok.importSong(bytes, {
      rowsPerBeat: +$("midi-rows").value, track: +$("midi-track").value || 0,
      shift: shift === "auto" || shift === "" ? "auto" : parseInt(shift, 10) || 0 });
    if (result.error) { $("status").textContent = result.error; return; }
    setScore(result.score);
    $("status").textContent = `${file.name}: ${result.summary}`;
  } else if (starts("VOK,")) {
    const score = vok.score(bytes);
    if (typeof score !== "string") { $("status").textContent = `${file.name}: ${score.damaged}`; return; }
    setScore(score);
    $("status").textContent = `${file.name}: decompiled`;
  } else {
    setScore(new TextDecoder().decode(bytes));
    $("status").textContent = `${file.name}: opened`;
  }
}

// Playing: one short tone for each hole, row after row; the row that sounds
// is marked in the picture.
let playing = null;

function stop() {
  if (!playing) return;
  playing.context.close();
  cancelAnimationFrame(playing.frame);
  playing.marker.remove();
  playing = null;
  $("play").disabled = false;
  $("stop").disabled = true;
  $("status").textContent = "Stopped.";
}

function play() {
  stop();
  const { geometry, rows } = vok.rows(current.roll);
  if (rows.length === 0) return;
  const context = new AudioContext();
  // Each row's start, from the tempo set here and the changes the score's
  // remarks give (scaled with it).
  const timing = vok.timing(view.state.doc.toString());
  const base = timing.tempos[0].bpm;
  const scale = Math.max(4, +$("bpm").value || base) / base;
  const rowsPerBeat = Math.max(1, +$("rows-per-beat").value || timing.rowsPerBeat);
  const starts = [];
  let time = 0;
  let next = 0;
  let bpm = base;
  for (let r = 0; r <= rows.length; r++) {
    while (next < timing.tempos.length && timing.tempos[next].row <= r) bpm = timing.tempos[next++].bpm;
    starts.push(time);
    time += 60 / (bpm * scale) / rowsPerBeat;
  }
  if (context.state !== "running") context.resume();
  const start = context.currentTime + 0.05;
  const wallStart = performance.now() / 1000 + 0.05;
  rows.forEach((row, r) => {
    for (const k of row) {
      const tone = context.createOscillator();
      const gain = context.createGain();
      tone.frequency.value = 440 * 2 ** ((geometry.lowestKey + k - 69) / 12);
      const at = start + starts[r];
      const length = Math.min(0.25, (starts[r + 1] - starts[r]) * 0.9);
      gain.gain.setValueAtTime(0.0001, at);
      gain.gain.exponentialRampToValueAtTime(0.15, at + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, at + length);
      tone.connect(gain).connect(context.destination);
      tone.start(at);
      tone.stop(at + length + 0.02);
    }
  });
  const marker = document.createElement("div");
  marker.className = "playing";
  marker.style.left = `${geometry.left}px`;
  marker.style.width = `${30 * geometry.laneWidth}px`;
  marker.style.height = `${geometry.rowHeight}px`;
  $("picture").append(marker);
  playing = { context, marker, frame: 0, rows: rows.length, row: 0 };
  $("play").disabled = true;
  $("stop").disabled = false;
  const step = () => {
    if (!playing) return;
    // The sound's own clock, or the page's where no sound device runs it.
    const elapsed = context.currentTime > start ? context.currentTime - start
                                                : performance.now() / 1000 - wallStart;
    while (playing.row + 1 < starts.length && starts[playing.row + 1] <= elapsed) playing.row++;
    const row = playing.row;
    if (elapsed >= starts[rows.length]) { stop(); $("status").textContent = "Played to the end."; return; }
    marker.style.top = `${geometry.top + Math.max(0, row) * geometry.rowHeight}px`;
    marker.dataset.row = String(Math.max(0, row) + 1);
    $("status").textContent = `Playing row ${Math.max(0, row) + 1} of ${rows.length}`;
    playing.frame = requestAnimationFrame(step);
  };
  step();
}

async function start() {
  const response = await fetch("vok.wasm");
  if (!response.ok) throw new Error(`vok.wasm could not be loaded (${response.status} ${response.statusText})`);
  vok = await loadVok(await response.arrayBuffer());
  view = new EditorView({
    doc: example,
    parent: $("editor"),
    extensions: [
      basicSetup,
      lintGutter(),
      linter(check, { delay: 100 }),
      EditorView.contentAttributes.of({ "aria-label": "Score", "aria-multiline": "true" }),
    ],
  });
  check(view);
  $("open").addEventListener("change", (e) => { if (e.target.files[0]) openFile(e.target.files[0]); });
  document.addEventListener("dragover", (e) => { e.preventDefault(); document.body.classList.add("dropping"); });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]);
  });
  $("download-roll").addEventListener("click", () => {
    if (current.converted) download(`${baseName()}.vok`, current.roll, "application/octet-stream");
  });
  $("download-svg").addEventListener("click", () =>
    download(`${baseName()}.svg`, picture, "image/svg+xml"));
  $("download-score").addEventListener("click", () =>
    download(`${baseName()}.txt`, view.state.doc.toString(), "text/plain"));
  $("play").addEventListener("click", play);
  $("stop").addEventListener("click", stop);
  window.vokPage = { vok, view, picture: () => picture, timing: (text) => {
    const t0 = performance.now();
    check({ state: { doc: { toString: () => text } } });
    return performance.now() - t0;
  } };
  document.body.dataset.ready = "yes";
  // Once loaded, the page opens again without a network.
  if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});
}

// A file of the page that is missing or broken is said, not left blank.
start().catch((error) => {
  $("status").textContent = `The page could not start: ${error.message}. ` +
    "Reload it; if that does not help, a file of the page is missing.";
  document.body.dataset.ready = "failed";
});
