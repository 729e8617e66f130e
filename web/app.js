// The page: a score in the editor, every problem that vok check finds marked
// as it is typed, the roll's picture and figures beside it, playing, opening
// and downloading. Everything the score means comes from vok's own code,
// compiled to WebAssembly (vok_module.js).
import { EditorView, basicSetup } from "codemirror";
import { keymap, highlightWhitespace } from "@codemirror/view";
import { Prec, EditorState } from "@codemirror/state";
import { insertTab, simplifySelection, temporarilySetTabFocusMode } from "@codemirror/commands";
import { StreamLanguage, indentUnit } from "@codemirror/language";
import { linter, lintGutter } from "@codemirror/lint";
import example from "../examples/ode_to_joy.txt";
import { loadVok } from "./vok_module.js";
import { findings } from "./worker.js";

// The picture's layout, as vok svg draws it: where row r (from 1) lies.

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();
let vok;
let view;
let current = { roll: null, converted: false };
let picture = "";  // the SVG text of the roll as drawn last
let pictureUrl = null;

// The score's parts in colour: the header, notes, "xxx", TRANSPOSE and END
// lines, and remarks (from the first tab on).
const scoreLanguage = StreamLanguage.define({
  startState: () => ({ line: 0 }),
  token(stream, state) {
    if (stream.sol()) state.line++;
    if (stream.peek() === "\t") { stream.skipToEnd(); return "comment"; }
    if (state.line === 1) { stream.skipTo("\t") || stream.skipToEnd(); return "heading"; }
    if (stream.sol() && stream.match(/^TRANSPOSE.*/)) return "keyword";
    if (stream.sol() && stream.match(/^END$/)) return "keyword";
    if (stream.match("xxx")) return "atom";
    if (stream.match(/^[A-G][-#b][1-4]/)) return "variableName";
    stream.next();
    return "invalid";
  },
});

// The score is kept in the browser as it is typed, and there again after a
// reload or a crash; "dirty" tells that it has changed since it was last
// opened from or saved to a file.
const KEPT = "vok-score";
const KEPT_BYTES = "vok-score-bytes";  // "latin-1" when the kept score is one
let dirty = false;

// The bytes a score is made of, as vok_compiler reads them. A file that is
// UTF-8 is shown as such, its byte order mark included; any other file is
// shown one character a byte (Latin-1), so that every byte comes back as it
// was. CR is a character like any other (only LF ends a line in the editor),
// shown as a mark, so CR LF and lone CR reach the module as they were.
let oneCharacterAByte = false;

// "1 row", "2 rows": a number and its word, the plural for all but one.
function counted(n, word) {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

function scoreBytes(text) {
  if (!oneCharacterAByte) return encoder.encode(text);
  const bytes = [];
  for (const c of text) {
    const code = c.codePointAt(0);
    if (code < 256) bytes.push(code);
    else bytes.push(...encoder.encode(c));  // typed since: written as UTF-8
  }
  return new Uint8Array(bytes);
}

function textOfBytes(bytes) {
  try {
    oneCharacterAByte = false;
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    oneCharacterAByte = true;
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return text;
  }
}
let keepTimer = 0;

function keep() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(() => {
    try {
      localStorage.setItem(KEPT, view.state.doc.toString());
      localStorage.setItem(KEPT_BYTES, oneCharacterAByte ? "latin-1" : "utf-8");
    } catch { /* full or off */ }
  }, 300);
}

// A share link carries the score compressed in the part of the address after
// "#", which the browser never sends to a server.
async function shareLink(text) {
  const packed = await new Response(new Blob([text]).stream()
    .pipeThrough(new CompressionStream("deflate-raw"))).arrayBuffer();
  let binary = "";
  for (const b of new Uint8Array(packed)) binary += String.fromCharCode(b);
  const code = btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  return `${location.origin}${location.pathname}#score=${code}`;
}

async function scoreFromLink() {
  const m = /^#score=([A-Za-z0-9_-]+)$/.exec(location.hash);
  if (!m) return null;
  try {
    const binary = atob(m[1].replace(/-/g, "+").replace(/_/g, "/"));
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return await new Response(new Blob([bytes]).stream()
      .pipeThrough(new DecompressionStream("deflate-raw"))).text();
  } catch {
    return null;
  }
}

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

// The check, the conversion and the figures of a score's bytes: in the
// worker, or here where it could not start.
let worker = null;
let asked = 0;
let answeredByWorker = 0;
const answers = new Map();
function findingsOf(bytes) {
  if (!worker) return Promise.resolve(findings(vok, bytes));
  return new Promise((resolve) => {
    const id = ++asked;
    answers.set(id, { resolve, bytes });
    worker.postMessage({ id, bytes });
  });
}

function startWorker() {
  try {
    worker = new Worker("worker.js", { type: "module" });
  } catch {
    return;
  }
  worker.onmessage = ({ data }) => {
    const waiting = answers.get(data.id);
    answers.delete(data.id);
    if (data.found) answeredByWorker++;
    if (waiting) waiting.resolve(data.found || findings(vok, waiting.bytes));
  };
  // A worker that fails: the checking is done here, and what it had is asked again.
  worker.onerror = () => {
    worker = null;
    for (const [, waiting] of answers) waiting.resolve(findings(vok, waiting.bytes));
    answers.clear();
  };
}

function problemsOf(found) {
  const doc = view ? view.state.doc : null;
  const problems = found.problems.map((p) => {
    const place = doc ? position(doc, p) : { from: 0, to: 0 };
    return { ...p, ...place };
  });
  problems.more = found.more;
  return problems;
}

const LISTED = 300;  // problems listed at most; the rest are counted

function listProblems(problems) {
  const list = $("problems");
  list.replaceChildren();
  for (const p of problems.slice(0, LISTED)) {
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
  const all = problems.length + (problems.more || 0);
  if (all > LISTED) {
    const more = document.createElement("li");
    more.textContent = `and ${counted(all - LISTED, "more problem")}: mend these first`;
    list.append(more);
  }
  if (problems.length === 0) list.innerHTML = "<li>None: vok_compiler converts this score.</li>";
}

// The roll, its picture and its figures, anew for the score, from what the
// check found.
function redraw(bytes, found) {
  const result = found.compiled;
  current = result;
  const figures = found.figures;
  $("figures").textContent = `${counted(figures.rows, "row")}, ${counted(figures.holes, "hole")}, ` +
    (figures.holes ? `lowest ${figures.lowest}, highest ${figures.highest}, ` : "") +
    (result.converted ? "complete" : "unfinished: the score has errors");
  $("roll-image").alt = `Picture of the roll: ${counted(figures.rows, "row")}, ${counted(figures.holes, "hole")}`;
  // A score with errors is drawn as far as its rows go, so that the picture
  // does not jump at each half-typed note; its rows at fault are marked.
  drawnBytes = bytes;
  drawnRows = found.rows;
  drawPicture();
  markCursorRow();
  $("download-roll").disabled = !result.converted;
  $("download-midi").disabled = !result.converted;
  $("print-strips").disabled = !result.converted;
  $("download-pdf").disabled = !result.converted;
  $("download-cut").disabled = !result.converted;
}

async function check(editorView) {
  const text = editorView.state.doc.toString();
  const bytes = scoreBytes(text);
  const found = await findingsOf(bytes);
  // A newer version of the score is being checked: this one is passed over.
  if (editorView.state.doc.toString() !== text) return [];
  const problems = problemsOf(found);
  listProblems(problems);
  redraw(bytes, found);
  return problems.map((p) => ({ from: p.from, to: p.to, severity: p.severity === "note" ? "info" : p.severity,
                                message: p.message,
                                actions: p.fix.length ? [{ name: "Fix", apply: () => applyFix(p) }] : [] }));
}

// Puts |text| in the editor; |bytes| tells whether it came from a file's
// bytes one character a byte.
// The line (from 1) of each row of the roll, up to |most| rows: every line
// after the header but TRANSPOSE lines, up to END.
function linesOfRows(text, most = Infinity) {
  const lineOfRow = [];
  const lines = text.split("\n");
  for (let l = 1; l < lines.length && lineOfRow.length < most; l++) {
    if (lines[l].replace(/\r$/, "") === "END") break;
    if (!lines[l].startsWith("TRANSPOSE")) lineOfRow.push(l + 1);
  }
  return lineOfRow;
}

// The picture's geometry, the same for every roll (as vok svg draws it).
let geometry = null;

// A roll of up to WHOLE rows is drawn whole; a longer one only near the rows
// in view (MARGIN rows above and below), drawn anew as the view moves, so
// that its picture stays small whatever the roll.
const WHOLE = 4000;
const MARGIN = 300;
let drawnBytes = null;  // the score drawn: its roll, or as far as it goes when it has errors
let pictureFirst = 1;  // the first row of the picture drawn
let pictureLast = 0;   // its last, 0 when drawn whole
let printing = false;

// The picture's zoom: a factor, or "fit" to the box's width.
let scale = 1;
function applyZoom() {
  const chosen = $("zoom").value;
  const width = +(/width="(\d+)"/.exec(picture) || [0, 0])[1];
  scale = chosen === "fit" ? (width ? Math.min(4, $("picture").clientWidth / width) : 1) : Number(chosen);
  $("picture-content").style.zoom = String(scale);
  followView();
}

function drawPicture() {
  const box = $("picture");
  const image = $("roll-image");
  const space = $("picture-space");
  if (drawnRows <= WHOLE || !geometry || printing) {
    pictureFirst = 1;
    pictureLast = 0;
    picture = current.converted ? vok.draw(current.roll, 0, 0, drawnBytes) : vok.drawScore(drawnBytes).picture;
    image.classList.remove("window");
    image.style.top = "";
    space.style.height = "0";
  } else {
    const inView = Math.max(1, Math.floor((box.scrollTop / scale - geometry.top) / geometry.rowHeight) + 1);
    const visible = Math.ceil(box.clientHeight / scale / geometry.rowHeight) + 1;
    pictureFirst = Math.max(1, inView - MARGIN);
    pictureLast = Math.min(drawnRows, inView + visible + MARGIN);
    picture = current.converted ? vok.draw(current.roll, pictureFirst, pictureLast, drawnBytes)
      : vok.drawScore(drawnBytes, pictureFirst, pictureLast).picture;
    // Placed where its rows lie in the whole picture, whose height the
    // space below gives the scrolled box.
    const height = +/height="(\d+)"/.exec(picture)[1];
    const bottom = height - geometry.top - (pictureLast - pictureFirst + 1) * geometry.rowHeight;
    image.classList.add("window");
    image.style.top = `${(pictureFirst - 1) * geometry.rowHeight}px`;
    space.style.height = `${geometry.top + drawnRows * geometry.rowHeight + bottom}px`;
  }
  // Shown as an image: the browser draws it off the typing's way.
  if (pictureUrl) URL.revokeObjectURL(pictureUrl);
  pictureUrl = URL.createObjectURL(new Blob([picture], { type: "image/svg+xml" }));
  image.src = pictureUrl;
  // The title and the note names above the rows, kept in view at the top of
  // the scrolled picture: the top of the same picture, as tall as the space
  // above its first row, which it covers exactly.
  $("names-image").src = pictureUrl;
  $("names").style.height = `${geometry ? geometry.top : 0}px`;
  $("names").style.marginBottom = `-${geometry ? geometry.top : 0}px`;
}

// Draws the part of a long roll near the view again once the view nears its
// edge.
let pictureFrame = 0;
function followView() {
  if (!pictureLast || pictureFrame) return;
  pictureFrame = requestAnimationFrame(() => {
    pictureFrame = 0;
    const box = $("picture");
    const inView = Math.floor((box.scrollTop / scale - geometry.top) / geometry.rowHeight) + 1;
    const visible = Math.ceil(box.clientHeight / scale / geometry.rowHeight) + 1;
    if ((pictureFirst > 1 && inView < pictureFirst + MARGIN / 3) ||
        (pictureLast < drawnRows && inView + visible > pictureLast - MARGIN / 3))
      drawPicture();
  });
}

let drawnRows = 0;  // rows of the roll as drawn last

// The row (from 0) of line |line| of |doc|, or -1 for the header, TRANSPOSE,
// END and what follows it, and the lines past the rows drawn. Reads only the
// lines before it.
function rowOfLine(doc, line) {
  let row = 0;
  for (let l = 2; l <= line; l++) {
    const text = doc.line(l).text.replace(/\r$/, "");
    if (text === "END") return -1;
    if (text.startsWith("TRANSPOSE")) { if (l === line) return -1; continue; }
    if (l === line) return row < drawnRows ? row : -1;
    row++;
  }
  return -1;
}

// Marks in the picture the row of the line the cursor is on, when it has one.
function markCursorRow() {
  const marker = $("cursor-row");
  if (!geometry || !marker) return;
  const line = view.state.doc.lineAt(view.state.selection.main.head).number;
  const row = rowOfLine(view.state.doc, line);
  marker.hidden = row < 0;
  if (row < 0) return;
  marker.style.top = `${geometry.top + row * geometry.rowHeight}px`;
  marker.style.left = `${geometry.left}px`;
  marker.style.width = `${30 * geometry.laneWidth}px`;
  marker.style.height = `${geometry.rowHeight}px`;
  marker.dataset.row = String(row + 1);
}

// A click on a row of the picture puts the cursor on its line.
function goToRow(event) {
  if (!geometry) return;
  const y = (event.clientY - event.target.getBoundingClientRect().top) / scale;
  const row = Math.floor((y - geometry.top) / geometry.rowHeight) + pictureFirst - 1;
  const line = row < drawnRows ? linesOfRows(view.state.doc.toString(), row + 1)[row] : undefined;
  if (row < 0 || !line) return;
  view.dispatch({ selection: { anchor: view.state.doc.line(line).from }, scrollIntoView: true });
  view.focus();
}

function setScore(text, bytes = false) {
  oneCharacterAByte = bytes;
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  // A score that states its tempo (as vok import writes it) plays at it.
  const timing = vok.timing(scoreBytes(text));
  // A row is a beat divided by the rows a beat the score gives, one when it
  // gives none: the module's rule, as vok midi has it.
  if (timing.stated) $("bpm").value = String(Math.round(timing.tempos[0].bpm * 1000) / 1000);
  $("rows-per-beat").value = String(timing.rowsPerBeat);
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

// The name downloads take: the opened file's, without its extension (in any
// script), else the header's.
let openedName = "";

function baseName() {
  if (openedName) return openedName;
  const first = view.state.doc.line(1).text.split("\t")[0].trim()
    .replace(/[\\/:*?"<>|\u0000-\u001f]+/g, "").slice(0, 60);
  return first || "score";
}

// A file opened or dropped: a MIDI file or MusicXML is imported, a roll
// decompiled, any other file is a score.
// True when the bytes read as text, in UTF-8 or one byte a character: no
// NUL, and hardly any control characters but tab, CR and LF.
function isText(bytes) {
  if (bytes.includes(0)) return false;
  const head = bytes.subarray(0, 65536);
  let controls = 0;
  for (const b of head) if ((b < 32 && b !== 9 && b !== 10 && b !== 13) || b === 127) controls++;
  return controls <= head.length / 100;
}

// The bytes of an entry of a .mxl file, unpacked by the browser, never
// beyond the size the archive claims for it; or a failure, as vok says it.
async function unpackEntry(bytes, entry) {
  const packed = bytes.subarray(entry.offset, entry.offset + entry.packed);
  const failed = () => vok.unpackProblem(entry);
  if (entry.method === 0) return packed.length === entry.size ? packed : failed();
  if (entry.method !== 8) return failed();
  const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const chunks = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > entry.size) { reader.cancel(); return failed(); }
      chunks.push(value);
    }
  } catch {
    return failed();
  }
  if (size !== entry.size) return failed();
  const out = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) { out.set(c, at); at += c.length; }
  return out;
}

// The MusicXML inside a .mxl file, as vok finds it: { xml } or { error }.
async function unpackMxl(bytes) {
  let entry = vok.mxlEntry(bytes);
  if (entry.error) return entry;
  if (entry.kind === "container") {
    const container = await unpackEntry(bytes, entry);
    if (container.error) return container;
    entry = vok.mxlEntry(bytes, container);
    if (entry.error) return entry;
  }
  const xml = await unpackEntry(bytes, entry);
  return xml.error ? xml : { xml };
}

// The song last opened (a MIDI file or MusicXML), kept so that it can be
// imported again with other choices.
let openedSong = null;

// Imports the opened song with the choices beside it; false when it could
// not be, with the reason said.
function importSong() {
  const { name, bytes } = openedSong;
  const shift = $("midi-shift").value.trim();
  const result = vok.importSong(bytes, {
    rowsPerBeat: +$("midi-rows").value, track: +$("midi-track").value || 0,
    shift: shift === "auto" || shift === "" ? "auto" : parseInt(shift, 10) || 0 });
  if (result.error) { $("status").textContent = `${name}: ${result.error}`; return false; }
  setScore(result.score);
  $("status").textContent = `${name}: ${result.summary}`;
  return true;
}

// True when the score in the editor may be replaced: it has no changes
// unsaved, or the user says so.
function mayReplace() {
  return !dirty || confirm("Replace the score in the editor? It has changes not saved to a file.");
}

async function openFile(file) {
  if (!mayReplace()) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const kind = vok.fileKind(bytes, file.name);
  if (kind === "midi" || kind === "mxl" || kind === "musicxml") {
    let song = bytes;
    if (kind === "mxl") {
      const unpacked = await unpackMxl(bytes);
      if (unpacked.error) { $("status").textContent = `${file.name}: ${unpacked.error}`; return; }
      song = unpacked.xml;
    }
    openedSong = { name: file.name, bytes: song };
    const listed = vok.songList(song);
    $("song-list").textContent = listed.list || "";
    $("song-list").hidden = !listed.list;
    $("reimport").disabled = !listed.list;
    if (!importSong()) return;
  } else if (kind === "roll") {
    const score = vok.score(bytes);
    if (typeof score !== "string") { $("status").textContent = `${file.name}: ${score.error}`; return; }
    setScore(score);
    $("status").textContent = `${file.name}: decompiled`;
  } else if (!isText(bytes)) {
    $("status").textContent = `${file.name}: not a score, a roll, a MIDI file or MusicXML (it is not text), so it was not opened`;
    return;
  } else {
    const text = textOfBytes(bytes);
    setScore(text, oneCharacterAByte);
    $("status").textContent = `${file.name}: opened` +
      (oneCharacterAByte ? " (not UTF-8: each byte is shown as one character, and kept)" : "") +
    (bytes.length > 1000000 ? ` (${(bytes.length / 1e6).toFixed(1)} MB: a large score, so the page may be slow)` : "");
  }
  openedName = file.name.replace(/\.[^.]*$/, "") || file.name;
  dirty = false;
}

// Playing: each hole a short tone with overtones, heard on small speakers
// too, scheduled a little ahead of the sound as it plays, so that any length
// plays at its tempo; the tempo and rows a beat are read again at every row,
// so that a change takes effect at once. The row that sounds is marked in the
// picture, which follows it, and its line in the editor.
let playing = null;
const AHEAD = 0.25;  // seconds scheduled ahead of the sound

function tempoControls() {
  const bpm = Number($("bpm").value);
  const rows = Number($("rows-per-beat").value);
  const good = Number.isFinite(bpm) && bpm >= 4 && bpm <= 1000 &&
    Number.isInteger(rows) && rows >= 1 && rows <= 64;
  $("bpm").setCustomValidity(bpm >= 4 && bpm <= 1000 ? "" : "a tempo from 4 to 1000 beats a minute");
  $("rows-per-beat").setCustomValidity(Number.isInteger(rows) && rows >= 1 && rows <= 64 ? "" : "from 1 to 64 rows a beat");
  return good ? { bpm, rows } : null;
}

function stop(message = "Stopped.") {
  if (!playing) return;
  clearInterval(playing.timer);
  cancelAnimationFrame(playing.frame);
  playing.context.close();
  playing.marker.remove();
  playing = null;
  // The focus goes with the button it was on, never to the page.
  const onStop = document.activeElement === $("stop");
  $("play").disabled = false;
  $("stop").disabled = true;
  if (onStop) $("play").focus();
  $("status").textContent = message;
}

function tone(context, wave, key, at, length) {
  const osc = context.createOscillator();
  const gain = context.createGain();
  osc.setPeriodicWave(wave);
  osc.frequency.value = 440 * 2 ** ((key - 69) / 12);
  gain.gain.setValueAtTime(0.0001, at);
  gain.gain.exponentialRampToValueAtTime(0.12, at + 0.01);
  gain.gain.exponentialRampToValueAtTime(0.0001, at + length);
  osc.connect(gain).connect(context.destination);
  osc.start(at);
  osc.stop(at + length + 0.02);
}

function play() {
  stop();
  const controls = tempoControls();
  if (!controls) {
    $("status").textContent = "Set a tempo from 4 to 1000 beats a minute and 1 to 64 rows a beat to play.";
    return;
  }
  const { geometry, rows } = vok.rows(current.roll);
  if (rows.length === 0) return;
  const text = view.state.doc.toString();
  const timing = vok.timing(scoreBytes(text));
  const lineOfRow = linesOfRows(text, rows.length);
  const context = new AudioContext();
  if (context.state !== "running") context.resume();
  // A tone with overtones: a fundamental and five partials, softer as they rise.
  const real = new Float32Array([0, 1, 0.5, 0.33, 0.25, 0.2, 0.12]);
  const wave = context.createPeriodicWave(real, new Float32Array(real.length));
  const marker = document.createElement("div");
  marker.className = "playing";
  marker.style.left = `${geometry.left}px`;
  marker.style.width = `${30 * geometry.laneWidth}px`;
  marker.style.height = `${geometry.rowHeight}px`;
  $("picture-content").append(marker);
  const state = { context, marker, frame: 0, timer: 0, next: 0, nextTime: context.currentTime + 0.05,
                  tempo: 0, starts: [], shownRow: -1 };
  playing = state;
  const base = timing.tempos[0].bpm;
  const schedule = () => {
    const set = tempoControls();
    if (!set) return;  // a value that makes no sense: keep what is scheduled, add nothing
    while (state.next < rows.length && state.nextTime < context.currentTime + AHEAD) {
      const r = state.next;
      while (state.tempo < timing.tempos.length && timing.tempos[state.tempo].row <= r) state.tempo++;
      const bpm = timing.tempos[state.tempo - 1].bpm * (set.bpm / base);
      const seconds = 60 / bpm / set.rows;
      for (const k of rows[r]) tone(context, wave, geometry.lowestKey + k, state.nextTime, Math.min(0.3, seconds * 0.9));
      state.starts.push(state.nextTime);
      state.nextTime += seconds;
      state.next++;
    }
  };
  schedule();
  state.timer = setInterval(schedule, 40);
  const onPlay = document.activeElement === $("play");
  $("play").disabled = true;
  $("stop").disabled = false;
  if (onPlay) $("stop").focus();
  const step = () => {
    if (!playing) return;
    const now = context.currentTime;
    let row = state.shownRow;
    while (row + 1 < state.starts.length && state.starts[row + 1] <= now) row++;
    if (state.next >= rows.length && now >= state.nextTime) { stop("Played to the end."); return; }
    if (row !== state.shownRow && row >= 0) {
      state.shownRow = row;
      const y = geometry.top + row * geometry.rowHeight;
      marker.style.top = `${y}px`;
      marker.dataset.row = String(row + 1);
      const box = $("picture");
      const shown = y * scale;  // in the box's pixels
      if (shown < box.scrollTop || shown > box.scrollTop + box.clientHeight - geometry.rowHeight * 3 * scale)
        box.scrollTop = Math.max(0, shown - box.clientHeight / 3);
      const line = lineOfRow[row];
      if (line && line <= view.state.doc.lines)
        view.dispatch({ selection: { anchor: view.state.doc.line(line).from }, scrollIntoView: true });
      $("status").dataset.row = String(row + 1);
    }
    playing.frame = requestAnimationFrame(step);
  };
  $("status").textContent = `Playing ${counted(rows.length, "row")}.`;
  step();
}

// The strip's figures and the paper, kept in the browser as they are set.
const STRIP = "vok-strip";
const FIGURES = [["width", "strip-width"], ["lane_pitch", "strip-lane-pitch"], ["beat", "strip-beat"],
                 ["hole", "strip-hole"], ["repeat", "strip-repeat"]];

function stripControls() {
  try {
    const kept = JSON.parse(localStorage.getItem(STRIP) || "{}");
    if (kept.paper) $("strip-paper").value = kept.paper;
    for (const [name, id] of FIGURES) if (typeof kept[name] === "number") $(id).value = String(kept[name]);
  } catch { /* storage off, or nothing kept */ }
  for (const id of ["strip-paper", ...FIGURES.map((f) => f[1])])
    $(id).addEventListener("change", () => {
      try {
        localStorage.setItem(STRIP, JSON.stringify({ paper: $("strip-paper").value, ...stripProfile() }));
      } catch { /* storage off */ }
    });
}

// The profile the controls give: each figure set, in millimetres.
function stripProfile() {
  const profile = {};
  for (const [name, id] of FIGURES) {
    const value = $(id).value.trim();
    if (value !== "") profile[name] = Number(value);
  }
  return profile;
}

// The PDF of the roll as vok print writes it for the score, the strip and
// the paper set: { pdf }, or null after saying why not.
function stripsPdf() {
  if (!current.converted) {
    $("status").textContent = "The score has errors: mend them first, then print its strips.";
    return null;
  }
  const made = vok.print(current.roll, scoreBytes(view.state.doc.toString()),
                         { profile: stripProfile(), paper: $("strip-paper").value });
  if (made.error !== undefined) {
    $("status").textContent = `No strips: ${made.error || made.problem.message}`;
    return null;
  }
  return made;
}

async function start() {
  const response = await fetch("vok.wasm");
  if (!response.ok) throw new Error(`vok.wasm could not be loaded (${response.status} ${response.statusText})`);
  vok = await loadVok(await response.arrayBuffer());
  let kept = null;
  try {
    kept = localStorage.getItem(KEPT);
    oneCharacterAByte = kept !== null && localStorage.getItem(KEPT_BYTES) === "latin-1";
  } catch { /* storage off */ }
  const linked = await scoreFromLink();
  view = new EditorView({
    doc: linked ?? kept ?? example,
    parent: $("editor"),
    extensions: [
      // Tab types a tab, as a remark needs; Escape, then Tab, leaves the editor.
      Prec.high(keymap.of([
        { key: "Tab", run: insertTab },
        { key: "Escape", run: (v) => { simplifySelection(v); return temporarilySetTabFocusMode(v); } },
      ])),
      basicSetup,
      EditorState.lineSeparator.of("\n"),
      indentUnit.of("\t"),
      highlightWhitespace(),
      scoreLanguage,
      lintGutter(),
      linter(check, { delay: 100 }),
      EditorView.updateListener.of((u) => {
        if (u.docChanged) { dirty = true; keep(); }
        if (u.selectionSet && !u.docChanged) markCursorRow();
      }),
      EditorView.contentAttributes.of({ "aria-label": "Score", "aria-multiline": "true" }),
    ],
  });
  // The scrolled part of the editor is reached by keyboard too.
  view.scrollDOM.tabIndex = 0;
  view.scrollDOM.setAttribute("aria-label", "The score, scrolled");
  if (linked !== null) {
    oneCharacterAByte = false;
    $("status").textContent = "The score of the link you followed.";
  }
  geometry = vok.rows(vok.compile(encoder.encode("Geometry\nEND\n")).roll).geometry;
  startWorker();
  await check(view);
  $("open").addEventListener("change", (e) => {
    if (e.target.files[0]) openFile(e.target.files[0]);
    e.target.value = "";  // so that the same file can be opened again
  });
  window.addEventListener("beforeunload", (e) => { if (dirty) { e.preventDefault(); e.returnValue = ""; } });
  $("share").addEventListener("click", async () => {
    const link = await shareLink(view.state.doc.toString());
    history.replaceState(null, "", link);
    try { await navigator.clipboard.writeText(link); $("status").textContent = "A link to this score is copied; the address bar has it too."; }
    catch { $("status").textContent = "The address bar now holds a link to this score."; }
  });
  // Space plays and stops where the focus is not in the editor or a field; Escape stops.
  document.addEventListener("keydown", (e) => {
    const inField = e.target.closest?.(".cm-editor, input, select, textarea, button, label");
    if (e.key === "Escape" && playing) stop();
    else if (e.key === " " && !inField) { e.preventDefault(); if (playing) stop(); else play(); }
  });
  for (const id of ["bpm", "rows-per-beat"])
    $(id).addEventListener("input", () => {
      if (!tempoControls()) $("status").textContent = $(id).validationMessage || "That value makes no sense here.";
    });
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
    download(`${baseName()}.svg`, vok.draw(current.roll), "image/svg+xml"));
  $("picture").addEventListener("scroll", followView);
  $("zoom").addEventListener("change", applyZoom);
  window.addEventListener("resize", () => { if ($("zoom").value === "fit") applyZoom(); });
  // Printing gives the whole roll.
  window.addEventListener("beforeprint", () => { printing = true; if (pictureLast) drawPicture(); });
  window.addEventListener("afterprint", () => { printing = false; drawPicture(); });
  $("download-score").addEventListener("click", () => {
    download(`${baseName()}.txt`, scoreBytes(view.state.doc.toString()), "text/plain");
    dirty = false;
  });
  // The MIDI file of the roll, as vok midi writes it: at the score's own
  // tempo, its changes included, unless the controls say another.
  $("download-midi").addEventListener("click", () => {
    if (!current.converted) return;
    const controls = tempoControls();
    if (!controls) {
      $("status").textContent = "Set a tempo from 4 to 1000 beats a minute and 1 to 64 rows a beat for the MIDI file.";
      return;
    }
    const bytes = scoreBytes(view.state.doc.toString());
    const timing = vok.timing(bytes);
    const own = timing.tempos[0].bpm === controls.bpm && timing.rowsPerBeat === controls.rows;
    const made = vok.midi(current.roll, bytes, own ? {} : { bpm: controls.bpm, rowsPerBeat: controls.rows });
    if (made.error) $("status").textContent = made.error;
    else download(`${baseName()}.mid`, made.midi, "audio/midi");
  });
  stripControls();
  $("print-strips").addEventListener("click", () => {
    const made = stripsPdf();
    if (!made) return;
    // The browser's own viewer prints it; at 100% the scale bar measures 50 mm.
    const url = URL.createObjectURL(new Blob([made.pdf], { type: "application/pdf" }));
    const shown = window.open(url, "_blank");
    if (!shown) download(`${baseName()}.pdf`, made.pdf, "application/pdf");
    $("status").textContent = shown
      ? "The strips are open in a new tab: print them at 100% (actual size), then the scale bar measures 50 mm."
      : "The strips are downloaded (the browser opened no tab): print them at 100% (actual size).";
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  });
  $("download-pdf").addEventListener("click", () => {
    const made = stripsPdf();
    if (made) download(`${baseName()}.pdf`, made.pdf, "application/pdf");
  });
  // The strip for a laser or vinyl cutter, as vok cut draws it, on the
  // strip the figures above give.
  $("download-cut").addEventListener("click", () => {
    if (!current.converted) return;
    const made = vok.cut(current.roll, scoreBytes(view.state.doc.toString()), { profile: stripProfile() });
    if (made.error) $("status").textContent = made.error;
    else download(`${baseName()}.cut.svg`, made.svg, "image/svg+xml");
  });
  $("reimport").addEventListener("click", () => {
    if (!openedSong) return;
    if (!mayReplace()) return;
    if (importSong()) dirty = false;
  });
  $("roll-image").addEventListener("click", goToRow);
  $("play").addEventListener("click", play);
  $("stop").addEventListener("click", () => stop());
  window.vokPage = { vok, view, picture: () => picture, checkedInWorker: () => answeredByWorker, timing: async (text) => {
    const t0 = performance.now();
    await check({ state: { doc: { toString: () => text } } });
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
