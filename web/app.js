// The page: a score in the editor, every problem that vok check finds marked
// as it is typed, the roll's picture and figures beside it, playing, opening
// and downloading. Everything the score means comes from vok's own code,
// compiled to WebAssembly (vok_module.js). This file is the wiring: it
// starts the module and the editor and connects the page's controls to the
// modules that do the work, which share the page's state (state.js).
import { EditorView, basicSetup } from "codemirror";
import { highlightWhitespace, keymap } from "@codemirror/view";
import { EditorState, Prec } from "@codemirror/state";
import { StreamLanguage, indentUnit, syntaxHighlighting } from "@codemirror/language";
import { classHighlighter } from "@lezer/highlight";
import { insertTab, simplifySelection, temporarilySetTabFocusMode } from "@codemirror/commands";
import { lintGutter, linter } from "@codemirror/lint";
import example from "../examples/ode_to_joy.txt";
import { loadVok } from "./vok_module.js";
import { state } from "./state.js";
import { WHOLE, drawn } from "./worker.js";
import { baseName, encoder, redone, scoreBytes, scoreName, showUndo, undone } from "./score.js";
import { $, download } from "./page.js";
import { madeOf, pictureOf, startWorker } from "./asking.js";
import { check } from "./findings.js";
import { applyZoom, drawPicture, followView, markCursorRow, showPicture } from "./picture.js";
import { isPunched, laneName, onPicture, onPictureKey, sayGrid, showGrid } from "./punching.js";
import { audioContext, play, soundingLine, stop, tempoControls } from "./player.js";
import { TEMPLATE, importSong, mayReplace, openFile, setDirty, setScore, showTitle } from "./opening.js";
import { KEPT, KEPT_BYTES, KEPT_UNSAVED, followLink, keep, linkQuestion, scoreFromLink, shareLink } from "./sharing.js";
import { stripControls, stripProfile, stripsPdf } from "./strips.js";

// The score's parts in colour: the header, notes, "xxx", TRANSPOSE and END
// lines, and remarks (from the first tab on).
const scoreLanguage = StreamLanguage.define({
  startState: () => ({ line: 0 }),
  token(stream, parsed) {
    if (stream.sol()) parsed.line++;
    if (stream.peek() === "\t") { stream.skipToEnd(); return "comment"; }
    if (parsed.line === 1) { stream.skipTo("\t") || stream.skipToEnd(); return "heading"; }
    if (stream.sol() && stream.match(/^TRANSPOSE.*/)) return "keyword";
    if (stream.sol() && stream.match(/^END$/)) return "keyword";
    if (stream.match("xxx")) return "atom";
    if (stream.match(/^[A-G][-#b][1-4]/)) return "variableName";
    stream.next();
    return "invalid";
  },
});

async function start() {
  const response = await fetch("vok.wasm");
  if (!response.ok) throw new Error(`vok.wasm could not be loaded (${response.status} ${response.statusText})`);
  state.vok = await loadVok(await response.arrayBuffer());
  let kept = null;
  let keptUnsaved = false;
  try {
    kept = localStorage.getItem(KEPT);
    state.oneCharacterAByte = kept !== null && localStorage.getItem(KEPT_BYTES) === "latin-1";
    keptUnsaved = kept !== null && localStorage.getItem(KEPT_UNSAVED) === "yes";
  } catch { /* storage off */ }
  // A link's score is read once: the address is cleared, so that a reload
  // opens the work kept since. Work kept on the page that the link's score
  // would replace is replaced only when the user says so.
  const linked = await scoreFromLink();
  if (linked !== undefined) history.replaceState(null, "", location.pathname + location.search);
  let opening = kept ?? example;
  let linkSaid = "";
  if (linked === null) {
    linkSaid = "The link you followed holds no score that can be read (it may be cut short); the score kept on this page is open.";
  } else if (linked !== undefined) {
    const mine = kept === null || kept === linked || kept === example || !kept.trim() ||
      confirm(linkQuestion(linked, kept));
    if (mine) {
      opening = linked;
      state.oneCharacterAByte = false;
      keptUnsaved = true;
      linkSaid = `The score of the link you followed, "${scoreName(linked)}", is open.`;
    } else {
      linkSaid = `Your score "${scoreName(kept)}" is kept; the link's score "${scoreName(linked)}" was not opened.`;
    }
  }
  state.view = new EditorView({
    doc: opening,
    parent: $("editor"),
    extensions: [
      // Tab types a tab, as a remark needs; Escape, then Tab, leaves the editor.
      Prec.high(keymap.of([
        { key: "Tab", run: insertTab },
        { key: "Escape", run: (v) => { simplifySelection(v); return temporarilySetTabFocusMode(v); } },
      ])),
      basicSetup,
      EditorState.lineSeparator.of("\n"),
      indentUnit.of("\t"),
      highlightWhitespace(),
      scoreLanguage,
      syntaxHighlighting(classHighlighter),
      soundingLine,
      lintGutter(),
      linter(check, { delay: 100 }),
      EditorView.updateListener.of((u) => {
        if (u.docChanged) { state.edits++; if (!state.dirty) setDirty(true); else showTitle(); keep(); showUndo(); }
        if (u.selectionSet && !u.docChanged) markCursorRow();
      }),
      EditorView.contentAttributes.of({ "aria-label": "Score", "aria-multiline": "true" }),
    ],
  });
  // The scrolled part of the editor is reached by keyboard too.
  state.view.scrollDOM.tabIndex = 0;
  state.view.scrollDOM.setAttribute("aria-label", "The score, scrolled");
  setDirty(keptUnsaved);
  if (opening === linked) keep();
  if (linkSaid) $("status").textContent = linkSaid;
  state.geometry = state.vok.rows(state.vok.compile(encoder.encode("Geometry\nEND\n")).roll).geometry;
  // On a narrow screen the picture starts fitted to the width.
  // On a narrow screen the picture starts fitted to the width, and the
  // choices for songs and strips start folded, so that the editor and the
  // picture are both on the first screen.
  if (matchMedia("(max-width: 700px)").matches) {
    $("zoom").value = "fit";
    for (const choices of document.querySelectorAll("details.choices")) choices.open = false;
  }
  startWorker();
  await check(state.view);
  $("open-button").addEventListener("click", () => $("open").click());
  window.addEventListener("hashchange", followLink);
  $("new-score").addEventListener("click", async () => {
    if (!mayReplace()) return;
    await setScore(TEMPLATE);
    state.openedName = "";
    setDirty(false);
    $("status").textContent = "A new score: write its name on the first line, then a row of notes a line.";
    state.view.dispatch({ selection: { anchor: 0, head: state.view.state.doc.line(1).length } });
    state.view.focus();
  });
  $("open").addEventListener("change", (e) => {
    if (e.target.files[0]) openFile(e.target.files[0]);
    e.target.value = "";  // so that the same file can be opened again
  });
  window.addEventListener("beforeunload", (e) => { if (state.dirty) { e.preventDefault(); e.returnValue = ""; } });
  $("share").addEventListener("click", async () => {
    // The link is copied and shown beside the button, never put in the
    // address, so that a reload opens the work done since.
    const link = await shareLink(state.view.state.doc.toString());
    $("share-link").value = link;
    $("share-link").hidden = false;
    try { await navigator.clipboard.writeText(link); $("status").textContent = "A link to this score is copied; it is beside the button too."; }
    catch { $("status").textContent = "The link to this score is beside the button: copy it from there."; }
  });
  // Space plays and stops where the focus is not in the editor or a field; Escape stops.
  document.addEventListener("keydown", (e) => {
    const inField = e.target.closest?.(".cm-editor, input, select, textarea, button, label, #picture");
    if (e.key === "Escape" && state.playing) stop();
    else if (e.key === " " && !inField) { e.preventDefault(); if (state.playing) stop(); else play(); }
  });
  for (const id of ["bpm", "rows-per-beat"])
    $(id).addEventListener("input", () => {
      if (!tempoControls()) $("status").textContent = $(id).validationMessage || "That value makes no sense here.";
    });
  document.addEventListener("dragover", (e) => { e.preventDefault(); document.body.classList.add("dropping"); });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]);
  });
  $("download-roll").addEventListener("click", () => {
    if (state.current.converted) download(`${baseName()}.vok`, state.current.roll, "application/octet-stream");
  });
  // The picture as it is shown: a score with errors as far as its rows go,
  // its rows at fault marked; always the whole roll.
  $("download-svg").addEventListener("click", async () => {
    const [bytes, compiled] = [state.drawnBytes, state.current];
    const svg = (await pictureOf(0, 0, true)) ?? drawn(state.vok, bytes, compiled, 0, 0, true);
    download(`${baseName()}.svg`, svg, "image/svg+xml");
  });
  $("picture").addEventListener("scroll", followView);
  $("zoom").addEventListener("change", applyZoom);
  window.addEventListener("resize", () => { if ($("zoom").value === "fit") applyZoom(); });
  // Printing gives the whole roll.
  // The browser prints as soon as this returns, so a long roll's whole
  // picture is drawn here, at once.
  window.addEventListener("beforeprint", () => {
    state.printing = true;
    if (state.pictureLast) showPicture(drawn(state.vok, state.drawnBytes, state.current), 0, 0);
  });
  window.addEventListener("afterprint", () => { state.printing = false; if (state.drawnRows > WHOLE) drawPicture(); });
  $("download-score").addEventListener("click", () => {
    download(`${baseName()}.txt`, scoreBytes(state.view.state.doc.toString()), "text/plain");
    setDirty(false);
  });
  // The MIDI file of the roll, as vok midi writes it: at the score's own
  // tempo, its changes included, unless the controls say another.
  // Made in the worker (midiOf()), which reads the score's tempo.
  $("download-midi").addEventListener("click", async () => {
    if (!state.current.converted) return;
    const controls = tempoControls();
    if (!controls) {
      $("status").textContent = "Set a tempo from 4 to 1000 beats a minute and 1 to 64 rows a beat for the MIDI file.";
      return;
    }
    const midi = await madeOf("midi", state.current.roll, scoreBytes(state.view.state.doc.toString()), controls);
    if (midi.error) $("status").textContent = midi.error;
    else download(`${baseName()}.mid`, midi.midi, "audio/midi");
  });
  stripControls();
  $("print-strips").addEventListener("click", async () => {
    const strips = await stripsPdf();
    if (!strips) return;
    // The browser's own viewer prints it; at 100% the scale bar measures 50 mm.
    const url = URL.createObjectURL(new Blob([strips.pdf], { type: "application/pdf" }));
    const shown = window.open(url, "_blank");
    if (!shown) download(`${baseName()}.pdf`, strips.pdf, "application/pdf");
    $("strip-status").textContent = shown
      ? "The strips are open in a new tab: print them at 100% (actual size), then the scale bar measures 50 mm."
      : "The strips are downloaded (the browser opened no tab): print them at 100% (actual size).";
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  });
  $("download-pdf").addEventListener("click", async () => {
    const strips = await stripsPdf();
    if (strips) {
      download(`${baseName()}.pdf`, strips.pdf, "application/pdf");
      $("strip-status").textContent = "The strips are downloaded: print them at 100% (actual size).";
    }
  });
  // The strip for a laser or vinyl cutter, as vok cut draws it, on the
  // strip the figures above give.
  $("download-cut").addEventListener("click", async () => {
    if (!state.current.converted) return;
    const cut = await madeOf("cut", state.current.roll, scoreBytes(state.view.state.doc.toString()), { profile: stripProfile() });
    if (cut.error) $("strip-status").textContent = cut.error;
    else download(`${baseName()}.cut.svg`, cut.svg, "image/svg+xml");
  });
  $("reimport").addEventListener("click", async () => {
    if (!state.openedSong) return;
    if (!mayReplace()) return;
    if (await importSong()) setDirty(false);
  });
  $("picture-content").addEventListener("click", onPicture);
  $("picture").addEventListener("keydown", onPictureKey);
  $("picture").addEventListener("focus", () => { showGrid(); sayGrid(`Row ${state.grid.row + 1}, ${laneName(state.grid.lane)}: ${isPunched(state.view.state.doc, state.grid.row, state.grid.lane) ? "punched" : "not punched"}. The arrows move, Space punches.`); });
  $("picture").addEventListener("blur", () => { $("grid-cursor").hidden = true; });
  $("undo").addEventListener("click", () => { $("status").textContent = undone(); });
  $("redo").addEventListener("click", () => { $("status").textContent = redone(); });
  showUndo();
  $("play").addEventListener("click", play);
  $("stop").addEventListener("click", () => stop());
  (window.requestIdleCallback || setTimeout)(() => { if (typeof AudioContext !== "undefined") audioContext(); });
  // Once loaded, the page opens again without a network.
  if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch(() => {});
}

// A file of the page that is missing or broken is said, not left blank.
start().catch((error) => {
  $("status").textContent = `The page could not start: ${error.message}. ` +
    "Reload it; if that does not help, a file of the page is missing.";
});
