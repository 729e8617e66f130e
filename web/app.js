// The page: a score in the editor, every problem that vok check finds marked
// as it is typed, the roll's picture and figures beside it, playing, opening
// and downloading. Everything the score means comes from vok's own code,
// compiled to WebAssembly (vok_module.js).
import { EditorView, basicSetup } from "codemirror";
import { Decoration, highlightWhitespace, keymap } from "@codemirror/view";
import { EditorState, Prec, StateEffect, StateField } from "@codemirror/state";
import { StreamLanguage, indentUnit, syntaxHighlighting } from "@codemirror/language";
import { classHighlighter } from "@lezer/highlight";
import { insertTab, simplifySelection, temporarilySetTabFocusMode } from "@codemirror/commands";
import { lintGutter, linter } from "@codemirror/lint";
import example from "../examples/ode_to_joy.txt";
import { loadVok } from "./vok_module.js";
import { state } from "./state.js";
import { WHOLE, drawn } from "./worker.js";
import { baseName, encoder, lineOfRow, redone, scoreBytes, scoreName, showUndo, textOfBytes,
  undone } from "./score.js";
import { $, counted, download } from "./page.js";
import { decompiledOf, importedOf, listOf, madeOf, mxlOf, pictureOf, playingOf, startWorker,
  timingOf } from "./asking.js";
import { check } from "./findings.js";
import { applyZoom, drawPicture, followView, markCursorRow, showPicture } from "./picture.js";
import { isPunched, laneName, onPicture, onPictureKey, sayGrid, showGrid } from "./punching.js";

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
const KEPT_UNSAVED = "vok-score-unsaved";  // "yes" when the kept score has changes not saved

// The title names the score, marked with "*" while it has changes not saved
// to a file.
export function showTitle() {
  document.title = `${state.dirty ? "* " : ""}${state.view ? baseName() : "vok"} - vok: write a score, watch its roll`;
}

function setDirty(value) {
  state.dirty = value;
  showTitle();
  try { localStorage.setItem(KEPT_UNSAVED, state.dirty ? "yes" : "no"); } catch { /* storage off */ }
}

function keep() {
  clearTimeout(state.keepTimer);
  state.keepTimer = setTimeout(() => {
    try {
      localStorage.setItem(KEPT, state.view.state.doc.toString());
      localStorage.setItem(KEPT_BYTES, state.oneCharacterAByte ? "latin-1" : "utf-8");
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

// The score of the link followed: its text, null when it cannot be read,
// undefined when the address holds none.
async function scoreFromLink() {
  if (!location.hash.startsWith("#score=")) return undefined;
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

// Puts |text| in the editor; the tempo controls are set once the worker
// has read its tempo (unless another score was put there meanwhile).
async function setScore(text, bytes = false) {
  const at = ++state.scoresSet;
  state.oneCharacterAByte = bytes;
  state.view.dispatch({ changes: { from: 0, to: state.view.state.doc.length, insert: text } });
  // A score that states its tempo (as vok import writes it) plays at it.
  const timing = await timingOf(scoreBytes(text));
  if (at !== state.scoresSet) return;
  // A row is a beat divided by the rows a beat the score gives, one when it
  // gives none: the module's rule, as vok midi has it.
  if (timing.stated) $("bpm").value = String(Math.round(timing.tempos[0].bpm * 1000) / 1000);
  $("rows-per-beat").value = String(timing.rowsPerBeat);
}

// The question asked before a link's score replaces the user's.
function linkQuestion(linked, mine) {
  return `Open the link's score "${scoreName(linked)}" in place of your score "${scoreName(mine)}", ` +
    `kept on this page? Your score "${scoreName(mine)}" may not be saved to a file: Cancel keeps it.`;
}

// A link followed in the page already open: read as at the start, the
// score in the editor replaced only when the user says so.
async function followLink() {
  const linked = await scoreFromLink();
  if (linked === undefined) return;
  history.replaceState(null, "", location.pathname + location.search);
  const mine = state.view.state.doc.toString();
  if (linked === null) {
    $("status").textContent = "The link you followed holds no score that can be read (it may be cut short).";
  } else if (linked === mine) {
    $("status").textContent = `The link's score "${scoreName(linked)}" is the one open.`;
  } else if (state.dirty && !confirm(linkQuestion(linked, mine))) {
    $("status").textContent = `Your score "${scoreName(mine)}" is kept; the link's score "${scoreName(linked)}" was not opened.`;
  } else {
    await setScore(linked);
    state.openedName = "";
    setDirty(true);
    $("status").textContent = `The score of the link you followed, "${scoreName(linked)}", is open.`;
  }
}

// A new score: a name, a row of notes struck together, a rest, the end.
const TEMPLATE = "New tune\nC-2E-2G-2\tnotes struck together\n\ta rest\nC-3\nEND\n";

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

// The song last opened (a MIDI file or MusicXML), kept so that it can be
// imported again with other choices.
// Counts the files opened and the songs imported: an import answered after
// another was started, or another file opened, is passed over.

// Imports the opened song with the choices beside it; false when it could
// not be, with the reason said, or when another file was opened or the
// song imported again meanwhile.
async function importSong() {
  const at = ++state.openings;
  const { name, bytes, kind } = state.openedSong;
  const shift = $("midi-shift").value.trim();
  const tracks = chosenTracks();
  if (!tracks) { $("status").textContent = `${name}: check a ${kind} to take, or more.`; return false; }
  const rows = +$("midi-rows").value;
  const shiftTaken = shift === "auto" || shift === "" ? "auto" : parseInt(shift, 10) || 0;
  const result = await importedOf(bytes, { rowsPerBeat: rows, tracks, shift: shiftTaken, name });
  if (at !== state.openings) return false;
  if (result.error) { $("status").textContent = `${name}: ${result.error}`; return false; }
  await setScore(result.score);
  if (at !== state.openings) return false;
  // What was taken, said with what vok import did.
  const taken = `${tracks.length ? `${kind}${tracks.length > 1 ? "s" : ""} ${tracks.join(", ")}` : `all ${kind}s`}, ` +
    `${rows ? counted(rows, "row") + " a beat" : "the fitting grid"}, ` +
    `${shiftTaken === "auto" ? "the automatic shift" : `a shift of ${shiftTaken}`}`;
  $("status").textContent = `${name}: ${result.summary} (taken: ${taken})`;
  // Its warnings beside it, as vok import words them.
  if (result.warnings.length) {
    const list = document.createElement("ul");
    list.className = "warnings";
    list.setAttribute("aria-label", "Warnings of the import");
    for (const warning of result.warnings) {
      const item = document.createElement("li");
      item.textContent = `${name}: ${warning}`;
      list.append(item);
    }
    $("status").append(list);
  }
  return true;
}

// The song's tracks or parts as vok import --list gives them, each with a
// check box, all checked: those to take.
function listSong(list) {
  const shown = $("song-list");
  shown.replaceChildren();
  for (const line of list.replace(/\n$/, "").split("\n")) {
    if (!line) continue;
    const item = document.createElement("div");
    item.className = "song-line";
    const m = /^(?:track|part) (\d+):/.exec(line);
    if (m) {
      const label = document.createElement("label");
      const box = document.createElement("input");
      box.type = "checkbox";
      box.checked = true;
      box.value = m[1];
      label.append(box, line);
      item.append(label);
    } else {
      item.textContent = line;
    }
    shown.append(item);
  }
}

// The tracks or parts checked: [] for all, null for none.
function chosenTracks() {
  const boxes = [...$("song-list").querySelectorAll("input[type=checkbox]")];
  const checked = boxes.filter((b) => b.checked).map((b) => Number(b.value));
  if (boxes.length && !checked.length) return null;
  return checked.length === boxes.length ? [] : checked;
}

// True when the score in the editor may be replaced: it has no changes
// unsaved, or the user says so.
function mayReplace() {
  return !state.dirty || confirm("Replace the score in the editor? It has changes not saved to a file.");
}

async function openFile(file) {
  if (!mayReplace()) return;
  const bytes = new Uint8Array(await file.arrayBuffer());
  const at = ++state.openings;
  const kind = state.vok.fileKind(bytes, file.name);
  if (kind === "midi" || kind === "mxl" || kind === "musicxml") {
    let song = bytes;
    if (kind === "mxl") {
      const unpacked = await mxlOf(bytes);
      if (at !== state.openings) return;
      if (unpacked.error) { $("status").textContent = `${file.name}: ${unpacked.error}`; return; }
      song = unpacked.xml;
    }
    state.openedSong = { name: file.name, bytes: song, kind: kind === "midi" ? "track" : "part" };
    // Each file starts from its own defaults: every track or part, the
    // fitting grid, the automatic shift.
    $("midi-rows").value = "0";
    $("midi-shift").value = "auto";
    const listed = await listOf(song);
    if (at !== state.openings) return;  // another file was opened meanwhile
    listSong(listed.list || "");
    $("song-list").hidden = !listed.list;
    $("reimport").disabled = !listed.list;
    if (!(await importSong())) return;
  } else if (kind === "roll") {
    const score = await decompiledOf(bytes);
    if (at !== state.openings) return;
    if (score.error !== undefined) { $("status").textContent = `${file.name}: ${score.error}`; return; }
    await setScore(score.decompiled);
    $("status").textContent = `${file.name}: decompiled`;
  } else if (!isText(bytes)) {
    $("status").textContent = `${file.name}: not a score, a roll, a MIDI file or MusicXML (it is not text), so it was not opened`;
    return;
  } else {
    const text = textOfBytes(bytes);
    await setScore(text, state.oneCharacterAByte);
    $("status").textContent = `${file.name}: opened` +
      (state.oneCharacterAByte ? " (not UTF-8: each byte is shown as one character, and kept)" : "") +
    (bytes.length > 1000000 ? ` (${(bytes.length / 1e6).toFixed(1)} MB: a large score, so the page may be slow)` : "");
  }
  state.openedName = file.name.replace(/\.[^.]*$/, "") || file.name;
  setDirty(false);
}

// Playing: each hole a short tone with overtones, heard on small speakers
// too, scheduled a little ahead of the sound as it plays, so that any length
// plays at its tempo; the tempo and rows a beat are read again at every row,
// so that a change takes effect at once. The row that sounds is marked in the
// picture, which follows it, and its line in the editor.
const AHEAD = 0.25;  // seconds scheduled ahead of the sound

// The line that sounds, marked in the editor without moving its cursor or
// selection: a line decoration, following the text as it is edited.
const sound = StateEffect.define();  // the line (from 1), or 0 for none
const soundingLine = StateField.define({
  create: () => Decoration.none,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(sound)) continue;
      marks = e.value > 0 && e.value <= tr.state.doc.lines
        ? Decoration.set([Decoration.line({ class: "cm-sounding" }).range(tr.state.doc.line(e.value).from)])
        : Decoration.none;
    }
    return marks;
  },
  provide: (field) => EditorView.decorations.from(field),
});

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
  ++state.playPressed;
  if (!state.playing) return;
  clearInterval(state.playing.timer);
  cancelAnimationFrame(state.playing.frame);
  state.playing.out.disconnect();  // what is scheduled is heard no more
  state.playing.marker.remove();
  state.playing = null;
  state.view.dispatch({ effects: sound.of(0) });
  // The focus goes with the button it was on, never to the page.
  const onStop = document.activeElement === $("stop");
  $("play").disabled = false;
  $("stop").disabled = true;
  if (onStop) $("play").focus();
  $("status").textContent = message;
}

function tone(context, out, wave, key, at, length) {
  const osc = context.createOscillator();
  const gain = context.createGain();
  osc.setPeriodicWave(wave);
  osc.frequency.value = 440 * 2 ** ((key - 69) / 12);
  gain.gain.setValueAtTime(0.0001, at);
  gain.gain.exponentialRampToValueAtTime(0.12, at + 0.01);
  gain.gain.exponentialRampToValueAtTime(0.0001, at + length);
  osc.connect(gain).connect(out);
  osc.start(at);
  osc.stop(at + length + 0.02);
}

// The page's sound, one for every play: making one takes a long while (80 ms
// in Chromium), so it is made once, when the page is idle after it starts.
function audioContext() {
  if (!state.audio) state.audio = new AudioContext();
  return state.audio;
}

async function play() {
  stop();
  const controls = tempoControls();
  if (!controls) {
    $("status").textContent = "Set a tempo from 4 to 1000 beats a minute and 1 to 64 rows a beat to play.";
    return;
  }
  const pressed = ++state.playPressed;
  // The sound is started while the press is fresh; the rows come from the worker.
  const context = audioContext();
  if (context.state !== "running") context.resume();
  const { geometry, rows, timing } = await playingOf(state.current.roll, scoreBytes(state.view.state.doc.toString()));
  if (pressed !== state.playPressed || state.playing || rows.length === 0) return;
  const out = context.createGain();
  out.connect(context.destination);
  // A tone with overtones: a fundamental and five partials, softer as they rise.
  const real = new Float32Array([0, 1, 0.5, 0.33, 0.25, 0.2, 0.12]);
  const wave = context.createPeriodicWave(real, new Float32Array(real.length));
  const marker = document.createElement("div");
  marker.className = "playing";
  marker.setAttribute("aria-hidden", "true");
  marker.style.left = `${geometry.left}px`;
  marker.style.width = `${30 * geometry.laneWidth}px`;
  marker.style.height = `${geometry.rowHeight}px`;
  $("picture-content").append(marker);
  const run = { context, out, marker, frame: 0, timer: 0, next: 0, nextTime: context.currentTime + 0.05,
                  tempo: 0, starts: [], shownRow: -1, rows };
  state.playing = run;
  const base = timing.tempos[0].bpm;
  const schedule = () => {
    const set = tempoControls();
    if (!set) return;  // a value that makes no sense: keep what is scheduled, add nothing
    while (run.next < run.rows.length && run.nextTime < context.currentTime + AHEAD) {
      const r = run.next;
      while (run.tempo < timing.tempos.length && timing.tempos[run.tempo].row <= r) run.tempo++;
      const bpm = timing.tempos[run.tempo - 1].bpm * (set.bpm / base);
      const seconds = 60 / bpm / set.rows;
      for (const k of run.rows[r]) tone(context, out, wave, geometry.lowestKey + k, run.nextTime, Math.min(0.3, seconds * 0.9));
      run.starts.push(run.nextTime);
      run.nextTime += seconds;
      run.next++;
    }
  };
  schedule();
  run.timer = setInterval(schedule, 40);
  const onPlay = document.activeElement === $("play");
  $("play").disabled = true;
  $("stop").disabled = false;
  if (onPlay) $("stop").focus();
  const step = () => {
    if (!state.playing) return;
    const now = context.currentTime;
    let row = run.shownRow;
    while (row + 1 < run.starts.length && run.starts[row + 1] <= now) row++;
    if (run.next >= run.rows.length && now >= run.nextTime) { stop("Played to the end."); return; }
    if (row !== run.shownRow && row >= 0) {
      run.shownRow = row;
      const y = geometry.top + row * geometry.rowHeight;
      marker.style.top = `${y}px`;
      marker.dataset.row = String(row + 1);
      const box = $("picture");
      const shown = y * state.scale;  // in the box's pixels
      if (shown < box.scrollTop || shown > box.scrollTop + box.clientHeight - geometry.rowHeight * 3 * state.scale)
        box.scrollTop = Math.max(0, shown - box.clientHeight / 3);
      // The line of the row as the text is now, marked; the editor is
      // scrolled to it only while it is not being typed in.
      if (run.seenEdits !== state.edits) { run.found = null; run.seenEdits = state.edits; }
      run.found = lineOfRow(state.view.state.doc, row, run.found);
      const line = run.found.line;
      const effects = [sound.of(line)];
      if (line && !state.view.hasFocus) effects.push(EditorView.scrollIntoView(state.view.state.doc.line(line).from, { y: "center" }));
      state.view.dispatch({ effects });
    }
    state.playing.frame = requestAnimationFrame(step);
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
// the paper set, made in the worker: { pdf }, or null after saying why not.
async function stripsPdf() {
  if (!state.current.converted) {
    $("strip-status").textContent = "The score has errors: mend them first, then print its strips.";
    return null;
  }
  const pdf = await madeOf("print", state.current.roll, scoreBytes(state.view.state.doc.toString()),
                           { profile: stripProfile(), paper: $("strip-paper").value });
  if (pdf.error !== undefined) {
    $("strip-status").textContent = `No strips: ${pdf.error || pdf.problem.message}`;
    return null;
  }
  return pdf;
}

async function start() {
  const response = await fetch("vok.wasm");
  if (!response.ok) throw new Error(`vok.wasm could not be loaded (${response.status} ${response.statusText})`);
  state.vok = await loadVok(await response.arrayBuffer());
  let kept = null;
  let keptUnsaved = false;
  try {
    kept = localStorage.getItem(KEPT);
    state.oneCharacterAByte = kept !== null && localStorage.getItem(KEPT_BYTES) === "latin-1";
    keptUnsaved = kept !== null && localStorage.getItem(KEPT_UNSAVED) === "yes";
  } catch { /* storage off */ }
  // A link's score is read once: the address is cleared, so that a reload
  // opens the work kept since. Work kept on the page that the link's score
  // would replace is replaced only when the user says so.
  const linked = await scoreFromLink();
  if (linked !== undefined) history.replaceState(null, "", location.pathname + location.search);
  let opening = kept ?? example;
  let linkSaid = "";
  if (linked === null) {
    linkSaid = "The link you followed holds no score that can be read (it may be cut short); the score kept on this page is open.";
  } else if (linked !== undefined) {
    const mine = kept === null || kept === linked || kept === example || !kept.trim() ||
      confirm(linkQuestion(linked, kept));
    if (mine) {
      opening = linked;
      state.oneCharacterAByte = false;
      keptUnsaved = true;
      linkSaid = `The score of the link you followed, "${scoreName(linked)}", is open.`;
    } else {
      linkSaid = `Your score "${scoreName(kept)}" is kept; the link's score "${scoreName(linked)}" was not opened.`;
    }
  }
  state.view = new EditorView({
    doc: opening,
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
      syntaxHighlighting(classHighlighter),
      soundingLine,
      lintGutter(),
      linter(check, { delay: 100 }),
      EditorView.updateListener.of((u) => {
        if (u.docChanged) { state.edits++; if (!state.dirty) setDirty(true); else showTitle(); keep(); showUndo(); }
        if (u.selectionSet && !u.docChanged) markCursorRow();
      }),
      EditorView.contentAttributes.of({ "aria-label": "Score", "aria-multiline": "true" }),
    ],
  });
  // The scrolled part of the editor is reached by keyboard too.
  state.view.scrollDOM.tabIndex = 0;
  state.view.scrollDOM.setAttribute("aria-label", "The score, scrolled");
  setDirty(keptUnsaved);
  if (opening === linked) keep();
  if (linkSaid) $("status").textContent = linkSaid;
  state.geometry = state.vok.rows(state.vok.compile(encoder.encode("Geometry\nEND\n")).roll).geometry;
  // On a narrow screen the picture starts fitted to the width.
  // On a narrow screen the picture starts fitted to the width, and the
  // choices for songs and strips start folded, so that the editor and the
  // picture are both on the first screen.
  if (matchMedia("(max-width: 700px)").matches) {
    $("zoom").value = "fit";
    for (const choices of document.querySelectorAll("details.choices")) choices.open = false;
  }
  startWorker();
  await check(state.view);
  $("open-button").addEventListener("click", () => $("open").click());
  window.addEventListener("hashchange", followLink);
  $("new-score").addEventListener("click", async () => {
    if (!mayReplace()) return;
    await setScore(TEMPLATE);
    state.openedName = "";
    setDirty(false);
    $("status").textContent = "A new score: write its name on the first line, then a row of notes a line.";
    state.view.dispatch({ selection: { anchor: 0, head: state.view.state.doc.line(1).length } });
    state.view.focus();
  });
  $("open").addEventListener("change", (e) => {
    if (e.target.files[0]) openFile(e.target.files[0]);
    e.target.value = "";  // so that the same file can be opened again
  });
  window.addEventListener("beforeunload", (e) => { if (state.dirty) { e.preventDefault(); e.returnValue = ""; } });
  $("share").addEventListener("click", async () => {
    // The link is copied and shown beside the button, never put in the
    // address, so that a reload opens the work done since.
    const link = await shareLink(state.view.state.doc.toString());
    $("share-link").value = link;
    $("share-link").hidden = false;
    try { await navigator.clipboard.writeText(link); $("status").textContent = "A link to this score is copied; it is beside the button too."; }
    catch { $("status").textContent = "The link to this score is beside the button: copy it from there."; }
  });
  // Space plays and stops where the focus is not in the editor or a field; Escape stops.
  document.addEventListener("keydown", (e) => {
    const inField = e.target.closest?.(".cm-editor, input, select, textarea, button, label, #picture");
    if (e.key === "Escape" && state.playing) stop();
    else if (e.key === " " && !inField) { e.preventDefault(); if (state.playing) stop(); else play(); }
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
    if (state.current.converted) download(`${baseName()}.vok`, state.current.roll, "application/octet-stream");
  });
  // The picture as it is shown: a score with errors as far as its rows go,
  // its rows at fault marked; always the whole roll.
  $("download-svg").addEventListener("click", async () => {
    const [bytes, compiled] = [state.drawnBytes, state.current];
    const svg = (await pictureOf(0, 0, true)) ?? drawn(state.vok, bytes, compiled, 0, 0, true);
    download(`${baseName()}.svg`, svg, "image/svg+xml");
  });
  $("picture").addEventListener("scroll", followView);
  $("zoom").addEventListener("change", applyZoom);
  window.addEventListener("resize", () => { if ($("zoom").value === "fit") applyZoom(); });
  // Printing gives the whole roll.
  // The browser prints as soon as this returns, so a long roll's whole
  // picture is drawn here, at once.
  window.addEventListener("beforeprint", () => {
    state.printing = true;
    if (state.pictureLast) showPicture(drawn(state.vok, state.drawnBytes, state.current), 0, 0);
  });
  window.addEventListener("afterprint", () => { state.printing = false; if (state.drawnRows > WHOLE) drawPicture(); });
  $("download-score").addEventListener("click", () => {
    download(`${baseName()}.txt`, scoreBytes(state.view.state.doc.toString()), "text/plain");
    setDirty(false);
  });
  // The MIDI file of the roll, as vok midi writes it: at the score's own
  // tempo, its changes included, unless the controls say another.
  // Made in the worker (midiOf()), which reads the score's tempo.
  $("download-midi").addEventListener("click", async () => {
    if (!state.current.converted) return;
    const controls = tempoControls();
    if (!controls) {
      $("status").textContent = "Set a tempo from 4 to 1000 beats a minute and 1 to 64 rows a beat for the MIDI file.";
      return;
    }
    const midi = await madeOf("midi", state.current.roll, scoreBytes(state.view.state.doc.toString()), controls);
    if (midi.error) $("status").textContent = midi.error;
    else download(`${baseName()}.mid`, midi.midi, "audio/midi");
  });
  stripControls();
  $("print-strips").addEventListener("click", async () => {
    const strips = await stripsPdf();
    if (!strips) return;
    // The browser's own viewer prints it; at 100% the scale bar measures 50 mm.
    const url = URL.createObjectURL(new Blob([strips.pdf], { type: "application/pdf" }));
    const shown = window.open(url, "_blank");
    if (!shown) download(`${baseName()}.pdf`, strips.pdf, "application/pdf");
    $("strip-status").textContent = shown
      ? "The strips are open in a new tab: print them at 100% (actual size), then the scale bar measures 50 mm."
      : "The strips are downloaded (the browser opened no tab): print them at 100% (actual size).";
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  });
  $("download-pdf").addEventListener("click", async () => {
    const strips = await stripsPdf();
    if (strips) {
      download(`${baseName()}.pdf`, strips.pdf, "application/pdf");
      $("strip-status").textContent = "The strips are downloaded: print them at 100% (actual size).";
    }
  });
  // The strip for a laser or vinyl cutter, as vok cut draws it, on the
  // strip the figures above give.
  $("download-cut").addEventListener("click", async () => {
    if (!state.current.converted) return;
    const cut = await madeOf("cut", state.current.roll, scoreBytes(state.view.state.doc.toString()), { profile: stripProfile() });
    if (cut.error) $("strip-status").textContent = cut.error;
    else download(`${baseName()}.cut.svg`, cut.svg, "image/svg+xml");
  });
  $("reimport").addEventListener("click", async () => {
    if (!state.openedSong) return;
    if (!mayReplace()) return;
    if (await importSong()) setDirty(false);
  });
  $("picture-content").addEventListener("click", onPicture);
  $("picture").addEventListener("keydown", onPictureKey);
  $("picture").addEventListener("focus", () => { showGrid(); sayGrid(`Row ${state.grid.row + 1}, ${laneName(state.grid.lane)}: ${isPunched(state.view.state.doc, state.grid.row, state.grid.lane) ? "punched" : "not punched"}. The arrows move, Space punches.`); });
  $("picture").addEventListener("blur", () => { $("grid-cursor").hidden = true; });
  $("undo").addEventListener("click", () => { $("status").textContent = undone(); });
  $("redo").addEventListener("click", () => { $("status").textContent = redone(); });
  showUndo();
  $("play").addEventListener("click", play);
  $("stop").addEventListener("click", () => stop());
  (window.requestIdleCallback || setTimeout)(() => { if (typeof AudioContext !== "undefined") audioContext(); });
  // Once loaded, the page opens again without a network.
  if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});
}

// A file of the page that is missing or broken is said, not left blank.
start().catch((error) => {
  $("status").textContent = `The page could not start: ${error.message}. ` +
    "Reload it; if that does not help, a file of the page is missing.";
});
