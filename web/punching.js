// Punching on the picture, by pointer or keyboard: a hole is its note's
// token in the score's text, written or taken away there; the grid cursor
// and what it says.
import { isolateHistory } from "@codemirror/commands";
import { state } from "./state.js";
import { redone, rowPlace, undone } from "./score.js";
import { $, counted } from "./page.js";

// Punching on the picture: a note is its token in the text, which stays
// what the roll is made of. The module reads the tokens and names the notes
// (lane k is note k, from G-1), as vok_compiler reads and writes them.
const LANES = 30;

// The note of lane |lane|, as the picture names it ("G1", "C#2").
export function laneName(lane) {
  return state.vok.noteName(lane).replace("-", "");
}

// Whether lane |lane| of row |row| is punched, read from the text.
export function isPunched(doc, row, lane) {
  const place = rowPlace(doc, row);
  if (!place.line) return false;
  return state.vok.lineNotes(doc.line(place.line).text, place.amount).notes.some((n) => n.note === lane);
}

// Punches lane |lane| of row |row| (from 0), or takes its note away: the
// note's token at the end of the line's notes, written under the TRANSPOSE
// in force; rows past the last added. Returns what was done, in words.
function punch(row, lane) {
  const doc = state.view.state.doc;
  const place = rowPlace(doc, row);
  const spot = `row ${row + 1}, ${laneName(lane)}`;
  const token = state.vok.noteName(lane - place.amount);
  let changes;
  let done;
  if (place.line) {
    const line = doc.line(place.line);
    const { notes, end } = state.vok.lineNotes(line.text, place.amount);
    const there = notes.filter((n) => n.note === lane);
    if (there.length) {
      changes = there.map((n) => ({ from: line.from + n.from, to: line.from + n.from + 3 }));
      done = `${spot}: taken away`;
    } else if (token) {
      changes = { from: line.from + end, insert: token };
      done = `${spot}: punched`;
    }
  } else if (token) {
    const lines = "\n".repeat(row - place.rows) + token;
    if (place.before >= 0) changes = { from: place.before, insert: `${lines}\n` };
    else changes = { from: doc.length, insert: (doc.length === 0 || !doc.toString().endsWith("\n") ? "\n" : "") + lines };
    done = `${spot}: punched, ${counted(row + 1 - place.rows, "row")} added`;
  }
  if (!changes) return `${spot}: ${laneName(lane)} cannot be written under TRANSPOSE,${place.amount}`;
  // Each punch is a step of its own to undo.
  state.view.dispatch({ changes, userEvent: "input.punch", annotations: isolateHistory.of("full") });
  return done;
}

// Shows the grid cursor of the picture (state.grid), moved with the arrow
// keys, and scrolls the picture to it.

export function showGrid() {
  const marker = $("grid-cursor");
  if (!state.geometry) return;
  marker.hidden = false;
  marker.style.left = `${state.geometry.left + state.grid.lane * state.geometry.laneWidth}px`;
  marker.style.top = `${state.geometry.top + state.grid.row * state.geometry.rowHeight}px`;
  marker.style.width = `${state.geometry.laneWidth}px`;
  marker.style.height = `${state.geometry.rowHeight}px`;
  const box = $("picture");
  const y = (state.geometry.top + state.grid.row * state.geometry.rowHeight) * state.scale;
  const x = (state.geometry.left + state.grid.lane * state.geometry.laneWidth) * state.scale;
  if (y < box.scrollTop + state.geometry.top * state.scale || y + state.geometry.rowHeight * state.scale > box.scrollTop + box.clientHeight)
    box.scrollTop = Math.max(0, y - box.clientHeight / 2);
  if (x < box.scrollLeft || x + state.geometry.laneWidth * state.scale > box.scrollLeft + box.clientWidth)
    box.scrollLeft = Math.max(0, x - box.clientWidth / 2);
}

export function sayGrid(words) {
  $("picture-status").textContent = words;
}

// A click or a tap on the picture: on a lane, punches it; on the rows'
// numbers, puts the cursor on the row's line.
export function onPicture(event) {
  if (!state.geometry) return;
  const box = $("picture-content").getBoundingClientRect();
  const x = (event.clientX - box.left) / state.scale;
  const y = (event.clientY - box.top) / state.scale;
  const row = Math.floor((y - state.geometry.top) / state.geometry.rowHeight);
  const lane = Math.floor((x - state.geometry.left) / state.geometry.laneWidth);
  if (row < 0 || y - $("picture").scrollTop / state.scale < state.geometry.top) return;  // the title and the names
  if (lane >= 0 && lane < LANES) {
    state.grid.row = row;
    state.grid.lane = lane;
    showGrid();
    sayGrid(punch(row, lane));
    return;
  }
  const place = rowPlace(state.view.state.doc, row);
  if (!place.line) return;
  state.view.dispatch({ selection: { anchor: state.view.state.doc.line(place.line).from }, scrollIntoView: true });
  state.view.focus();
}

// The picture with the keyboard: the arrows move the grid cursor (Page Up
// and Down by 8 rows, Home and End to the first and last lane), Space or
// Enter punches, Ctrl+Z undoes and Ctrl+Y or Ctrl+Shift+Z redoes.
export function onPictureKey(event) {
  const control = event.ctrlKey || event.metaKey;
  if (control && event.key.toLowerCase() === "z") {
    event.preventDefault();
    sayGrid(event.shiftKey ? redone() : undone());
    return;
  }
  if (control && event.key.toLowerCase() === "y") { event.preventDefault(); sayGrid(redone()); return; }
  const moves = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1], PageUp: [-8, 0], PageDown: [8, 0] };
  if (event.key in moves || event.key === "Home" || event.key === "End") {
    event.preventDefault();
    const [dr, dl] = moves[event.key] || [0, 0];
    // As far as the row after the last, which a punch adds.
    state.grid.row = Math.max(0, Math.min(state.grid.row + dr, state.drawnRows));
    state.grid.lane = event.key === "Home" ? 0 : event.key === "End" ? LANES - 1 : Math.max(0, Math.min(LANES - 1, state.grid.lane + dl));
    showGrid();
    sayGrid(`Row ${state.grid.row + 1}, ${laneName(state.grid.lane)}: ${isPunched(state.view.state.doc, state.grid.row, state.grid.lane) ? "punched" : "not punched"}`);
  } else if (event.key === " " || event.key === "Enter") {
    event.preventDefault();
    showGrid();
    sayGrid(punch(state.grid.row, state.grid.lane));
  }
}
