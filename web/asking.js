// The questions the page asks the worker (worker.js): the check, the
// conversion, the figures and the picture of a score's bytes, playing,
// imports and the files made of a roll; answered here where no worker
// could start, or where it fails.
import { state } from "./state.js";
import { decompiled, drawn, findings, forPlaying, made, unpackMxl } from "./worker.js";

// Asks the worker |message|, handing it the buffers of |transfer|; |here|
// gives the answer where there is no worker.
function askWorker(message, here, transfer = []) {
  if (!state.worker) return Promise.resolve(here());
  return new Promise((resolve) => {
    const id = ++state.asked;
    state.answers.set(id, { resolve, here });
    state.worker.postMessage({ id, ...message }, transfer);
  });
}
// Each version of the score asked about has a number, by which the worker
// keeps it for pictures of other rows of its roll.
export function findingsOf(bytes, version, near) {
  return askWorker({ bytes, version, near }, () => findings(state.vok, bytes, near));
}
// The picture of rows |first| to |last| (0 and 0: all) of the version drawn
// last, without the beat and bar lines where |plain|; null where the worker
// no longer has it, as a newer version is on its way.
export function pictureOf(first, last, plain = false) {
  const [bytes, compiled] = [state.drawnBytes, state.current];
  return askWorker({ draw: { version: state.drawnVersion, first, last, plain } },
                   () => drawn(state.vok, bytes, compiled, first, last, plain));
}
// Each of these is done in the worker, handed a copy of the bytes it reads
// (|bytes| itself stays the page's, for where there is no worker), as long
// scores and songs of a few megabytes take a while.
// What playing a roll needs, { geometry, rows, timing }, with the score's
// bytes for its tempo; the rows alone of a roll edited while it plays.
export function playingOf(roll, bytes) {
  const [r, b] = [roll.slice(), bytes.slice()];
  return askWorker({ play: { roll: r, bytes: b } }, () => forPlaying(state.vok, roll, bytes), [r.buffer, b.buffer]);
}
export function rowsOf(roll) {
  const copy = roll.slice();
  return askWorker({ rows: copy.buffer }, () => state.vok.rows(roll).rows, [copy.buffer]);
}
// The time a score's remarks give (vok_module.js's timing).
export function timingOf(bytes) {
  const copy = bytes.slice();
  return askWorker({ timing: copy.buffer }, () => state.vok.timing(bytes), [copy.buffer]);
}
// What vok import makes of a song's |bytes| with |options| (vok_module.js's
// importSong), and what vok import --list says of it (songList).
export function importedOf(bytes, options) {
  const copy = bytes.slice();
  return askWorker({ song: { bytes: copy.buffer, options } }, () => state.vok.importSong(bytes, options), [copy.buffer]);
}
export function listOf(bytes) {
  const copy = bytes.slice();
  return askWorker({ list: copy.buffer }, () => state.vok.songList(bytes), [copy.buffer]);
}
// The MusicXML inside a .mxl file: { xml } or a failure (unpackMxl()).
export function mxlOf(bytes) {
  const copy = bytes.slice();
  return askWorker({ mxl: copy.buffer }, () => unpackMxl(state.vok, bytes), [copy.buffer]);
}
// The score of a roll's bytes: { decompiled } or a failure.
export function decompiledOf(bytes) {
  const copy = bytes.slice();
  return askWorker({ roll: copy.buffer }, () => decompiled(state.vok, bytes), [copy.buffer]);
}
// A file of the roll |roll| made from the score's |bytes|: |what| is "midi",
// "print" or "cut" (made in worker.js), with |options|; its bytes come back
// handed over.
export function madeOf(what, roll, bytes, options) {
  const [r, b] = [roll.slice(), bytes.slice()];
  return askWorker({ make: { what, roll: r.buffer, bytes: b.buffer, options } },
                   () => made[what](state.vok, roll, bytes, options), [r.buffer, b.buffer]);
}

export function startWorker() {
  try {
    state.worker = new Worker("worker.js", { type: "module" });
  } catch {
    return;
  }
  state.worker.onmessage = ({ data }) => {
    const waiting = state.answers.get(data.id);
    state.answers.delete(data.id);
    if (waiting) waiting.resolve("error" in data ? waiting.here() : data.answer);
  };
  // A worker that fails: the checking is done here, and what it had is asked again.
  state.worker.onerror = () => {
    state.worker = null;
    for (const [, waiting] of state.answers) waiting.resolve(waiting.here());
    state.answers.clear();
  };
}
