// The score: its bytes as vok_compiler reads them and its text as the editor
// shows it, places in the one given in the other, its name, which line is
// which row of its roll, and its changes undone and redone, in words.
import { redo, redoDepth, undo, undoDepth } from "@codemirror/commands";
import { state } from "./state.js";
import { $ } from "./page.js";

export const encoder = new TextEncoder();

// The bytes a score is made of, as vok_compiler reads them. A file that is
// UTF-8 is shown as such, its byte order mark included; any other file is
// shown one character a byte (Latin-1), so that every byte comes back as it
// was. CR is a character like any other (only LF ends a line in the editor),
// shown as a mark, so CR LF and lone CR reach the module as they were.
export function scoreBytes(text) {
  if (!state.oneCharacterAByte) return encoder.encode(text);
  const bytes = [];
  for (const c of text) {
    const code = c.codePointAt(0);
    if (code < 256) bytes.push(code);
    else bytes.push(...encoder.encode(c));  // typed since: written as UTF-8
  }
  return new Uint8Array(bytes);
}

export function textOfBytes(bytes) {
  try {
    state.oneCharacterAByte = false;
    return new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
  } catch {
    state.oneCharacterAByte = true;
    let text = "";
    for (let i = 0; i < bytes.length; i += 8192)
      text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return text;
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

export function position(doc, p) {
  const l = doc.line(Math.min(Math.max(p.line, 1), doc.lines));
  const from = p.column <= 1 ? l.from : offset(doc, p.line, p.column);
  const to = p.endColumn > p.column ? offset(doc, p.line, p.endColumn) : Math.min(l.to, from + 3);
  return { from, to: Math.max(to, from) };
}

// The editor's changes for a problem's fix; the page's text has LF line ends,
// so only the fixes of lines and the END line apply here.
export function changesOf(doc, fix) {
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

// The lines of |doc| as the conversion reads them (vok.walk()): four
// numbers a line, its line, row, TRANSPOSE amount and kind; with the line of
// each row and the line of END. Walked once for each text.
function walkOf(doc) {
  if (state.walked.doc === doc) return state.walked;
  const table = state.vok.walk(scoreBytes(doc.toString()));
  const lineOfRow = [];
  const amountOfRow = [];
  let end = 0;
  let amount = 0;  // in force at END, or at the end of the text
  for (let i = 0; i < table.length; i += 4) {
    if (table[i + 1] >= 0) { lineOfRow.push(table[i]); amountOfRow.push(table[i + 2]); }
    if (table[i + 3] === 3 && !end) end = table[i];
    if (table[i + 3] < 3) amount = table[i + 2];
  }
  state.walked = { doc, table, lineOfRow, amountOfRow, end, amount };
  return state.walked;
}

// The row (from 0) of line |line| of |doc|, or -1 for the header, TRANSPOSE,
// END and what follows it, and the lines past the rows drawn: the row of
// the line's start.
export function rowOfLine(doc, line) {
  const { table } = walkOf(doc);
  let low = 0;
  let high = table.length / 4;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (table[middle * 4] < line) low = middle + 1;
    else high = middle;
  }
  if (low * 4 >= table.length || table[low * 4] !== line) return -1;
  const row = table[low * 4 + 1];
  return row < state.drawnRows ? row : -1;
}

// The line of row |row| (from 0) and the TRANSPOSE in force there: { line,
// amount }, line 0 past the last row, with the rows there are and where
// rows are added (before END, or at the end).
export function rowPlace(doc, row) {
  const { lineOfRow, amountOfRow, end, amount } = walkOf(doc);
  if (row >= 0 && row < lineOfRow.length) return { line: lineOfRow[row], amount: amountOfRow[row] };
  return { line: 0, amount, rows: lineOfRow.length, before: end ? doc.line(end).from : -1 };
}

// Undo and redo, of typing, punches, fixes and imports alike: in words.
export function undone() {
  if (!undo(state.view)) return "Nothing to undo.";
  return "Undone.";
}

export function redone() {
  if (!redo(state.view)) return "Nothing to redo.";
  return "Redone.";
}

export function showUndo() {
  $("undo").disabled = undoDepth(state.view.state) === 0;
  $("redo").disabled = redoDepth(state.view.state) === 0;
}

// The name of a score, for questions about it: its header, shortened.
export function scoreName(text) {
  const header = text.slice(0, 200).split("\n")[0].split("\t")[0].trim();
  return header.length > 40 ? `${header.slice(0, 40)}…` : header || "untitled";
}

// The name downloads take: the opened file's, without its extension (in any
// script), else the header's.
export function baseName() {
  if (state.openedName) return state.openedName;
  const first = state.view.state.doc.line(1).text.split("\t")[0].trim()
    .replace(/[\\/:*?"<>|\u0000-\u001f]+/g, "").slice(0, 60);
  return first || "score";
}

// The line (from 1) of row |row| (from 0) in |doc|: { line, row }, line 0
// when there is none. |found|, what an earlier call found, is not needed:
// the text is walked once however often it is asked.
export function lineOfRow(doc, row, found) {
  const { lineOfRow: lines } = walkOf(doc);
  return row >= 0 && row < lines.length ? { line: lines[row], row } : { line: 0 };
}
