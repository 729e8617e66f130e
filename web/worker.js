// The page's checking, off the typing's way: for each version of the score,
// the module's check, its conversion, the roll's figures and the rows drawn,
// in a worker of its own, so that typing is never held up by them.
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

if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope) {
  self.onmessage = async ({ data: { id, bytes } }) => {
    try {
      self.postMessage({ id, found: findings(await ready, bytes) });
    } catch (error) {
      self.postMessage({ id, error: String(error) });
    }
  };
}
