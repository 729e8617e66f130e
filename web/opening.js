// Opening: a score put in the editor, a file opened or dropped (a score, a
// roll decompiled, a MIDI file or MusicXML imported with the choices beside
// it), a new score, and the title that names it.
import { state } from "./state.js";
import { baseName, scoreBytes, textOfBytes } from "./score.js";
import { $, counted } from "./page.js";
import { decompiledOf, importedOf, listOf, mxlOf, timingOf } from "./asking.js";
import { KEPT_UNSAVED } from "./sharing.js";

// The title names the score, marked with "*" while it has changes not saved
// to a file.
export function showTitle() {
  document.title = `${state.dirty ? "* " : ""}${state.view ? baseName() : "vok"} - vok: write a score, watch its roll`;
}

export function setDirty(value) {
  state.dirty = value;
  showTitle();
  try { localStorage.setItem(KEPT_UNSAVED, state.dirty ? "yes" : "no"); } catch { /* storage off */ }
}

// Puts |text| in the editor; the tempo controls are set once the worker
// has read its tempo (unless another score was put there meanwhile).
export async function setScore(text, bytes = false) {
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

// A new score: a name, a row of notes struck together, a rest, the end.
export const TEMPLATE = "New tune\nC-2E-2G-2\tnotes struck together\n\ta rest\nC-3\nEND\n";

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
export async function importSong() {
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
export function mayReplace() {
  return !state.dirty || confirm("Replace the score in the editor? It has changes not saved to a file.");
}

export async function openFile(file) {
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
