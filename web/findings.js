// The problems vok check finds: placed in the editor's text, listed with
// their fixes beside the editor and marked in it (the editor's lint), and the
// roll's figures, picture and buttons anew from each check's answer.
import { state } from "./state.js";
import { changesOf, position, scoreBytes } from "./score.js";
import { $, counted } from "./page.js";
import { findingsOf, rowsOf } from "./asking.js";
import { followView, markCursorRow, nearView, showPicture } from "./picture.js";
import { showTitle } from "./opening.js";

function applyFix(p) {
  const changes = changesOf(state.view.state.doc, p.fix);
  if (changes.length) state.view.dispatch({ changes });
}

function problemsOf(found) {
  const doc = state.view ? state.view.state.doc : null;
  const problems = found.problems.map((p) => {
    const place = doc ? position(doc, p) : { from: 0, to: 0 };
    return { ...p, ...place };
  });
  problems.more = found.more;
  return problems;
}

const LISTED = 300;  // problems listed at most; the rest are counted

function listProblems(problems) {
  const list = $("problems");
  const said = JSON.stringify([problems.slice(0, LISTED).map((p) => [p.line, p.column, p.severity, p.message, p.fix.length]),
                               problems.length + (problems.more || 0)]);
  if (said === state.listedText) {
    // The same problems: only their places in the text may have moved.
    [...list.querySelectorAll("li")].forEach((item, i) => { if (problems[i]) item.problem = problems[i]; });
    return;
  }
  state.listedText = said;
  list.replaceChildren();
  for (const p of problems.slice(0, LISTED)) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.className = p.severity;
    button.textContent = `Line ${p.line}${p.column ? ", column " + p.column : ""}: ${p.severity}: ${p.message}`;
    item.problem = p;
    button.addEventListener("click", () => {
      state.view.dispatch({ selection: { anchor: Math.min(item.problem.from, state.view.state.doc.length) }, scrollIntoView: true });
      state.view.focus();
    });
    item.append(button);
    if (p.fix.length && changesOf(state.view.state.doc, p.fix).length) {
      const fix = document.createElement("button");
      fix.type = "button";
      fix.className = "fix";
      fix.textContent = "Fix";
      fix.setAttribute("aria-label", `Fix line ${p.line}: ${p.message}`);
      fix.addEventListener("click", () => { applyFix(item.problem); state.view.focus(); });
      item.append(fix);
    }
    list.append(item);
  }
  const all = problems.length + (problems.more || 0);
  if (all > LISTED) {
    const more = document.createElement("li");
    more.textContent = `and ${counted(all - LISTED, "more problem")}: mend these first`;
    list.append(more);
  }
  if (problems.length === 0) list.innerHTML = "<li>None: vok_compiler converts this score.</li>";
}

// The roll, its picture and its figures, anew for the score, from what the
// check found.
function redraw(bytes, version, found) {
  const result = found.compiled;
  state.current = result;
  const figures = found.figures;
  $("figures").textContent = `${counted(figures.rows, "row")}, ${counted(figures.holes, "hole")}, ` +
    (figures.holes ? `lowest ${figures.lowest}, highest ${figures.highest}, ` : "") +
    (result.converted ? "complete" : "unfinished: the score has errors");
  $("roll-image").alt = `Picture of the roll: ${counted(figures.rows, "row")}, ${counted(figures.holes, "hole")}`;
  // A score with errors is drawn as far as its rows go, so that the picture
  // does not jump at each half-typed note; its rows at fault are marked.
  state.drawnBytes = bytes;
  state.drawnVersion = version;
  state.drawnRows = found.rows;
  showPicture(found.picture, found.first, found.last);
  followView();
  markCursorRow();
  // What needs a whole roll is greyed out while the score has errors, and says why.
  $("why-greyed").hidden = result.converted;
  for (const id of ["download-roll", "download-midi", "print-strips", "download-pdf", "download-cut"]) {
    const button = $(id);
    button.disabled = !result.converted;
    if (result.converted) { button.removeAttribute("title"); button.removeAttribute("aria-describedby"); }
    else { button.title = $("why-greyed").textContent; button.setAttribute("aria-describedby", "why-greyed"); }
  }
  // Edits made while playing are played from the next row on.
  if (state.playing && result.converted) {
    const was = state.playing;
    rowsOf(result.roll).then((rows) => { if (state.playing === was && state.current === result) state.playing.rows = rows; });
  }
  showTitle();
}

export async function check(editorView) {
  const text = editorView.state.doc.toString();
  const bytes = scoreBytes(text);
  const version = ++state.versions;
  const found = await findingsOf(bytes, version, nearView());
  // A newer version of the score is being checked: this one is passed over.
  if (editorView.state.doc.toString() !== text) return [];
  const problems = problemsOf(found);
  listProblems(problems);
  redraw(bytes, version, found);
  return problems.map((p) => ({ from: p.from, to: p.to, severity: p.severity === "note" ? "info" : p.severity,
                                message: p.message,
                                actions: p.fix.length ? [{ name: "Fix", apply: () => applyFix(p) }] : [] }));
}
