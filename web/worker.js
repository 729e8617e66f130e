// The page's checking, off the typing's way: for each version of the score,
// the module's check, its conversion, the roll's figures and its picture,
// the parts of a long roll's picture asked for as the view moves, the rows
// and tempo of a roll to play, and the imports of MIDI files and MusicXML
// (their bytes handed over), in a worker of its own, so that typing,
// scrolling, starting to play and opening songs are never held up by them.
import { loadVok } from "./vok_module.js";

const ready = fetch("vok.wasm").then((response) => {
  if (!response.ok) throw new Error(`vok.wasm could not be loaded (${response.status})`);
  return response.arrayBuffer();
}).then((bytes) => loadVok(bytes));

// A roll of up to WHOLE rows is drawn whole; a longer one only near the rows
// in view (MARGIN rows above and below), drawn anew as the view moves, so
// that its picture stays small whatever the roll.
export const WHOLE = 4000;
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

// The last few versions checked, by the number the page gave each, so that
// the page can ask for other rows of a picture without sending the score
// again: { version, bytes, compiled }.
const KEPT = 3;
const kept = [];

if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope) {
  // Each answer is { id, answer } or { id, error }; a picture asked of a
  // version no longer kept is answered null.
  self.onmessage = async ({ data: { id, bytes, version, near, play, draw, song, list } }) => {
    try {
      const vok = await ready;
      if (song) {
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
