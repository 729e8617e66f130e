// The page's checking, off the typing's way: for each version of the score,
// the module's check, its conversion, the roll's figures and the rows drawn,
// and the rows and tempo of a roll to play, in a worker of its own, so that
// typing and starting to play are never held up by them.
import { loadVok } from "./vok_module.js";

const ready = fetch("vok.wasm").then((response) => {
  if (!response.ok) throw new Error(`vok.wasm could not be loaded (${response.status})`);
  return response.arrayBuffer();
}).then((bytes) => loadVok(bytes));

// What the page shows of a score: { problems, more, compiled, figures, rows }.
export function findings(vok, bytes) {
  const problems = vok.check(bytes);
  const compiled = vok.compile(bytes);
  // A score with errors is drawn as far as its rows go, and its figures are
  // those of the picture drawn.
  const figures = compiled.converted ? vok.figures(compiled.roll) : vok.scoreFigures(bytes);
  return { problems, more: problems.more, compiled, figures, rows: figures.rows };
}

// What playing a roll needs: { geometry, rows, timing } (the score's tempo
// and grid, from its bytes).
export function forPlaying(vok, roll, bytes) {
  return { ...vok.rows(roll), timing: vok.timing(bytes) };
}

if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope) {
  self.onmessage = async ({ data: { id, bytes, play } }) => {
    try {
      if (play) self.postMessage({ id, played: forPlaying(await ready, play.roll, play.bytes) });
      else self.postMessage({ id, found: findings(await ready, bytes) });
    } catch (error) {
      self.postMessage({ id, error: String(error) });
    }
  };
}
