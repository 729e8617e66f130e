// Links and kept work: the score kept in the browser as it is typed, a link
// that carries it, and a link followed.
import { state } from "./state.js";
import { scoreName } from "./score.js";
import { $ } from "./page.js";
import { setDirty, setScore } from "./opening.js";

// The score is kept in the browser as it is typed, and there again after a
// reload or a crash; "dirty" tells that it has changed since it was last
// opened from or saved to a file.
export const KEPT = "vok-score";
export const KEPT_BYTES = "vok-score-bytes";  // "latin-1" when the kept score is one
export const KEPT_UNSAVED = "vok-score-unsaved";  // "yes" when the kept score has changes not saved

export function keep() {
  clearTimeout(state.keepTimer);
  state.keepTimer = setTimeout(() => {
    try {
      localStorage.setItem(KEPT, state.view.state.doc.toString());
      localStorage.setItem(KEPT_BYTES, state.oneCharacterAByte ? "latin-1" : "utf-8");
    } catch { /* full or off */ }
  }, 300);
}

// A share link carries the score compressed in the part of the address after
// "#", which the browser never sends to a server.
export async function shareLink(text) {
  const packed = await new Response(new Blob([text]).stream()
    .pipeThrough(new CompressionStream("deflate-raw"))).arrayBuffer();
  let binary = "";
  for (const b of new Uint8Array(packed)) binary += String.fromCharCode(b);
  const code = btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  return `${location.origin}${location.pathname}#score=${code}`;
}

// The score of the link followed: its text, null when it cannot be read,
// undefined when the address holds none.
export async function scoreFromLink() {
  if (!location.hash.startsWith("#score=")) return undefined;
  const m = /^#score=([A-Za-z0-9_-]+)$/.exec(location.hash);
  if (!m) return null;
  try {
    const binary = atob(m[1].replace(/-/g, "+").replace(/_/g, "/"));
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return await new Response(new Blob([bytes]).stream()
      .pipeThrough(new DecompressionStream("deflate-raw"))).text();
  } catch {
    return null;
  }
}

// The question asked before a link's score replaces the user's.
export function linkQuestion(linked, mine) {
  return `Open the link's score "${scoreName(linked)}" in place of your score "${scoreName(mine)}", ` +
    `kept on this page? Your score "${scoreName(mine)}" may not be saved to a file: Cancel keeps it.`;
}

// A link followed in the page already open: read as at the start, the
// score in the editor replaced only when the user says so.
export async function followLink() {
  const linked = await scoreFromLink();
  if (linked === undefined) return;
  history.replaceState(null, "", location.pathname + location.search);
  const mine = state.view.state.doc.toString();
  if (linked === null) {
    $("status").textContent = "The link you followed holds no score that can be read (it may be cut short).";
  } else if (linked === mine) {
    $("status").textContent = `The link's score "${scoreName(linked)}" is the one open.`;
  } else if (state.dirty && !confirm(linkQuestion(linked, mine))) {
    $("status").textContent = `Your score "${scoreName(mine)}" is kept; the link's score "${scoreName(linked)}" was not opened.`;
  } else {
    await setScore(linked);
    state.openedName = "";
    setDirty(true);
    $("status").textContent = `The score of the link you followed, "${scoreName(linked)}", is open.`;
  }
}
