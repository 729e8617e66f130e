// Playing the roll: its tones scheduled at the tempo the controls give, the
// row that sounds marked in the picture and its line in the editor, and
// stopping.
import { EditorView } from "codemirror";
import { Decoration } from "@codemirror/view";
import { StateEffect, StateField } from "@codemirror/state";
import { state } from "./state.js";
import { lineOfRow, scoreBytes } from "./score.js";
import { $, counted } from "./page.js";
import { playingOf } from "./asking.js";

// Playing: each hole a short tone with overtones, heard on small speakers
// too, scheduled a little ahead of the sound as it plays, so that any length
// plays at its tempo; the tempo and rows a beat are read again at every row,
// so that a change takes effect at once. The row that sounds is marked in the
// picture, which follows it, and its line in the editor.
const AHEAD = 0.25;  // seconds scheduled ahead of the sound

// The line that sounds, marked in the editor without moving its cursor or
// selection: a line decoration, following the text as it is edited.
const sound = StateEffect.define();  // the line (from 1), or 0 for none
export const soundingLine = StateField.define({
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

export function tempoControls() {
  const bpm = Number($("bpm").value);
  const rows = Number($("rows-per-beat").value);
  const good = Number.isFinite(bpm) && bpm >= 4 && bpm <= 1000 &&
    Number.isInteger(rows) && rows >= 1 && rows <= 64;
  $("bpm").setCustomValidity(bpm >= 4 && bpm <= 1000 ? "" : "a tempo from 4 to 1000 beats a minute");
  $("rows-per-beat").setCustomValidity(Number.isInteger(rows) && rows >= 1 && rows <= 64 ? "" : "from 1 to 64 rows a beat");
  return good ? { bpm, rows } : null;
}

export function stop(message = "Stopped.") {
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
export function audioContext() {
  if (!state.audio) state.audio = new AudioContext();
  return state.audio;
}

export async function play() {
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
