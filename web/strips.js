// The paper strips: their figures and paper, kept in the browser as they
// are set, and the PDF of the roll on them.
import { state } from "./state.js";
import { scoreBytes } from "./score.js";
import { $ } from "./page.js";
import { madeOf } from "./asking.js";

// The strip's figures and the paper, kept in the browser as they are set.
const STRIP = "vok-strip";
const FIGURES = [["width", "strip-width"], ["lane_pitch", "strip-lane-pitch"], ["beat", "strip-beat"],
                 ["hole", "strip-hole"], ["repeat", "strip-repeat"]];

export function stripControls() {
  try {
    const kept = JSON.parse(localStorage.getItem(STRIP) || "{}");
    if (kept.paper) $("strip-paper").value = kept.paper;
    for (const [name, id] of FIGURES) if (typeof kept[name] === "number") $(id).value = String(kept[name]);
  } catch { /* storage off, or nothing kept */ }
  for (const id of ["strip-paper", ...FIGURES.map((f) => f[1])])
    $(id).addEventListener("change", () => {
      try {
        localStorage.setItem(STRIP, JSON.stringify({ paper: $("strip-paper").value, ...stripProfile() }));
      } catch { /* storage off */ }
    });
}

// The profile the controls give: each figure set, in millimetres.
export function stripProfile() {
  const profile = {};
  for (const [name, id] of FIGURES) {
    const value = $(id).value.trim();
    if (value !== "") profile[name] = Number(value);
  }
  return profile;
}

// The PDF of the roll as vok print writes it for the score, the strip and
// the paper set, made in the worker: { pdf }, or null after saying why not.
export async function stripsPdf() {
  if (!state.current.converted) {
    $("strip-status").textContent = "The score has errors: mend them first, then print its strips.";
    return null;
  }
  const pdf = await madeOf("print", state.current.roll, scoreBytes(state.view.state.doc.toString()),
                           { profile: stripProfile(), paper: $("strip-paper").value });
  if (pdf.error !== undefined) {
    $("strip-status").textContent = `No strips: ${pdf.error || pdf.problem.message}`;
    return null;
  }
  return pdf;
}
