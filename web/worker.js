// The page's checking, off the typing's way: for each version of the score,
// the module's check, its conversion, the roll's figures and its picture,
// the parts of a long roll's picture asked for as the view moves, the rows
// and tempo of a roll to play, a score's tempo, the imports of MIDI files
// and MusicXML (a .mxl file unpacked here too), a roll decompiled, and the
// MIDI file, the strips' PDF and the cutter's drawing of a roll (bytes
// handed over both ways), in a worker of its own, so that typing,
// scrolling, starting to play, opening songs and downloading are never held
// up by them.
import { loadVok } from "./vok_module.js";

const ready = fetch("vok.wasm").then((response) => {
  if (!response.ok) throw new Error(`vok.wasm could not be loaded (${response.status})`);
  return response.arrayBuffer();
}).then((bytes) => loadVok(bytes));

// A roll of up to WHOLE rows is drawn whole; a longer one only near the rows
// in view (MARGIN rows above and below), drawn anew as the view moves, so
// that its picture stays small whatever the roll. The browser reads, lays
// out and paints a picture shown as an image on the page's own thread, in
// one task each time it changes, about 14 ms for each thousand rows: at
// 4,000 rows drawn whole a keystroke held the page up for 50 to 76 ms.
export const WHOLE = 2000;
export const MARGIN = 300;

// The rows to draw of a roll of |rows| rows, { first, last } (from 1, both
// included), for a view whose first row is |near.inView| and which shows
// |near.visible| rows; { first: 0, last: 0 } for the whole roll, which a
// roll of up to WHOLE rows, or no view (|near| null), is given.
export function windowOf(rows, near) {
  if (rows <= WHOLE || !near) return { first: 0, last: 0 };
  const first = Math.min(rows, Math.max(1, near.inView - MARGIN));
  return { first, last: Math.min(rows, Math.max(first, near.inView + near.visible + MARGIN)) };
}

// The picture of rows |first| to |last| (0 and 0: all) of the roll |compiled|
// made from the score's |bytes|: the roll as vok svg draws it (with the
// score's beat and bar lines, unless |plain|), or a score with errors as far
// as its rows go, its rows at fault marked.
export function drawn(vok, bytes, compiled, first = 0, last = 0, plain = false) {
  return compiled.converted ? vok.draw(compiled.roll, first, last, plain ? null : bytes)
    : vok.drawScore(bytes, first, last).picture;
}

// What the page shows of a score: { problems, more, compiled, figures, rows,
// picture, first, last }, the picture of the rows first to last that
// windowOf() gives for the view |near|.
export function findings(vok, bytes, near = null) {
  const problems = vok.check(bytes);
  const compiled = vok.compile(bytes);
  // A score with errors is drawn as far as its rows go, and its figures are
  // those of the picture drawn.
  const figures = compiled.converted ? vok.figures(compiled.roll) : vok.scoreFigures(bytes);
  const { first, last } = windowOf(figures.rows, near);
  return { problems, more: problems.more, compiled, figures, rows: figures.rows,
           picture: drawn(vok, bytes, compiled, first, last), first, last };
}

// What playing a roll needs: { geometry, rows, timing } (the score's tempo
// and grid, from its bytes).
export function forPlaying(vok, roll, bytes) {
  return { ...vok.rows(roll), timing: vok.timing(bytes) };
}

// The MIDI file of |roll| (made from the score's |bytes|), as vok midi
// writes it: at the score's own tempo, its changes included, unless the
// controls (|bpm| and |rows| a beat) say another: { midi } or a failure.
export function midiOf(vok, roll, bytes, { bpm, rows }) {
  const timing = vok.timing(bytes);
  const own = timing.tempos[0].bpm === bpm && timing.rowsPerBeat === rows;
  return vok.midi(roll, bytes, own ? {} : { bpm, rowsPerBeat: rows });
}

// What the page downloads of a roll, by its name: "midi" (midiOf()),
// "print" and "cut" (vok_module.js's print and cut), each given the roll,
// the score's bytes and the choices.
export const made = {
  midi: midiOf,
  print: (vok, roll, bytes, options) => vok.print(roll, bytes, options),
  cut: (vok, roll, bytes, options) => vok.cut(roll, bytes, options),
};

// The bytes of an entry of a .mxl file, unpacked by the browser, never
// beyond the size the archive claims for it; or a failure, as vok says it.
async function unpackEntry(vok, bytes, entry) {
  const packed = bytes.subarray(entry.offset, entry.offset + entry.packed);
  const failed = () => vok.unpackProblem(entry);
  if (entry.method === 0) return packed.length === entry.size ? packed.slice() : failed();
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
export async function unpackMxl(vok, bytes) {
  let entry = vok.mxlEntry(bytes);
  if (entry.error) return entry;
  if (entry.kind === "container") {
    const container = await unpackEntry(vok, bytes, entry);
    if (container.error) return container;
    entry = vok.mxlEntry(bytes, container);
    if (entry.error) return entry;
  }
  const xml = await unpackEntry(vok, bytes, entry);
  return xml.error ? xml : { xml };
}

// The score of a roll's |bytes|, as vok score writes it: { decompiled } or
// a failure (its first problem).
export function decompiled(vok, bytes) {
  const score = vok.score(bytes);
  return typeof score === "string" ? { decompiled: score } : score;
}

// The last few versions checked, by the number the page gave each, so that
// the page can ask for other rows of a picture without sending the score
// again: { version, bytes, compiled }.
const KEPT = 3;
const kept = [];

if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope) {
  // Each answer is { id, answer } or { id, error }; a picture asked of a
  // version no longer kept is answered null. The bytes of a file made, a
  // .mxl file's MusicXML and a roll's rows to play are handed over.
  self.onmessage = async ({ data: { id, bytes, version, near, play, draw, song, list, timing, mxl, roll, make,
                                    rows } }) => {
    try {
      const vok = await ready;
      if (make) {
        const answer = made[make.what](vok, new Uint8Array(make.roll), new Uint8Array(make.bytes), make.options);
        const file = answer.midi || answer.pdf || answer.svg;
        self.postMessage({ id, answer }, file ? [file.buffer] : []);
      } else if (timing) {
        self.postMessage({ id, answer: vok.timing(new Uint8Array(timing)) });
      } else if (mxl) {
        const answer = await unpackMxl(vok, new Uint8Array(mxl));
        self.postMessage({ id, answer }, answer.xml ? [answer.xml.buffer] : []);
      } else if (roll) {
        self.postMessage({ id, answer: decompiled(vok, new Uint8Array(roll)) });
      } else if (rows) {
        self.postMessage({ id, answer: vok.rows(new Uint8Array(rows)).rows });
      } else if (song) {
        self.postMessage({ id, answer: vok.importSong(new Uint8Array(song.bytes), song.options) });
      } else if (list) {
        self.postMessage({ id, answer: vok.songList(new Uint8Array(list)) });
      } else if (play) {
        self.postMessage({ id, answer: forPlaying(vok, play.roll, play.bytes) });
      } else if (draw) {
        const known = kept.find((k) => k.version === draw.version);
        self.postMessage({ id, answer: known ? drawn(vok, known.bytes, known.compiled, draw.first, draw.last, draw.plain) : null });
      } else {
        const found = findings(vok, bytes, near);
        kept.push({ version, bytes, compiled: found.compiled });
        if (kept.length > KEPT) kept.shift();
        self.postMessage({ id, answer: found });
      }
    } catch (error) {
      self.postMessage({ id, error: String(error) });
    }
  };
}
