// The roll's picture: shown as an image, whole or, for a long roll, the rows
// near the view drawn anew as it moves; its zoom, and the row of the line the
// cursor is on marked in it.
import { state } from "./state.js";
import { MARGIN, windowOf } from "./worker.js";
import { rowOfLine } from "./score.js";
import { $ } from "./page.js";
import { pictureOf } from "./asking.js";

// A roll of up to WHOLE rows is drawn whole; a longer one only near the rows
// in view (windowOf() in worker.js), drawn anew as the view moves.

// The picture's zoom: a factor, or "fit" to the box's width.
function setScale() {
  const chosen = $("zoom").value;
  const width = +(/width="(\d+)"/.exec(state.picture) || [0, 0])[1];
  state.scale = chosen === "fit" ? (width ? Math.min(4, $("picture").clientWidth / width) : 1) : Number(chosen);
  $("picture-content").style.zoom = String(state.scale);
}

export function applyZoom() {
  setScale();
  followView();
}

// The rows in view, { inView (the first, from 1), visible (how many) }, for
// the worker to draw those near them; null where the whole roll is drawn.
export function nearView() {
  if (!state.geometry || state.printing) return null;
  const box = $("picture");
  return { inView: Math.max(1, Math.floor((box.scrollTop / state.scale - state.geometry.top) / state.geometry.rowHeight) + 1),
           visible: Math.ceil(box.clientHeight / state.scale / state.geometry.rowHeight) + 1 };
}

// Shows |svg|, the picture of rows |first| to |last| of the roll drawn (0
// and 0: the whole roll); the drawing is done in the worker.
export function showPicture(svg, first, last) {
  const image = $("roll-image");
  const space = $("picture-space");
  state.picture = svg;
  state.pictureFirst = first || 1;
  state.pictureLast = last;
  if (!last) {
    image.classList.remove("window");
    image.style.top = "";
    space.style.height = "0";
  } else {
    // Placed where its rows lie in the whole picture, whose height the
    // space below gives the scrolled box.
    const height = +/height="(\d+)"/.exec(state.picture)[1];
    const bottom = height - state.geometry.top - (state.pictureLast - state.pictureFirst + 1) * state.geometry.rowHeight;
    image.classList.add("window");
    image.style.top = `${(state.pictureFirst - 1) * state.geometry.rowHeight}px`;
    space.style.height = `${state.geometry.top + state.drawnRows * state.geometry.rowHeight + bottom}px`;
  }
  // Shown as an image: the browser draws it off the typing's way.
  if (state.pictureUrl) URL.revokeObjectURL(state.pictureUrl);
  state.pictureUrl = URL.createObjectURL(new Blob([state.picture], { type: "image/svg+xml" }));
  image.src = state.pictureUrl;
  if ($("zoom").value === "fit") setScale();
  // The title and the note names above the rows, kept in view at the top of
  // the scrolled picture: the top of the same picture, as tall as the space
  // above its first row, which it covers exactly.
  $("names-image").src = state.pictureUrl;
  $("names").style.height = `${state.geometry ? state.geometry.top : 0}px`;
  $("names").style.marginBottom = `-${state.geometry ? state.geometry.top : 0}px`;
}

// Draws the rows of a long roll near the view anew, in the worker; the
// answer is passed over when a newer version was drawn meanwhile. One
// request at a time: the view is looked at again once it is answered.
export async function drawPicture() {
  if (state.pictureAsked) return;
  const { first, last } = windowOf(state.drawnRows, nearView());
  const version = state.drawnVersion;
  state.pictureAsked = true;
  const svg = await pictureOf(first, last);
  state.pictureAsked = false;
  // Not kept: a newer version is on its way, and is drawn when it comes.
  if (svg === null || version !== state.drawnVersion) return;
  showPicture(svg, first, last);
  followView();
}

// Draws the part of a long roll near the view again once the view nears its
// edge.
export function followView() {
  if (!state.pictureLast || state.pictureFrame) return;
  state.pictureFrame = requestAnimationFrame(() => {
    state.pictureFrame = 0;
    const box = $("picture");
    const inView = Math.floor((box.scrollTop / state.scale - state.geometry.top) / state.geometry.rowHeight) + 1;
    const visible = Math.ceil(box.clientHeight / state.scale / state.geometry.rowHeight) + 1;
    if ((state.pictureFirst > 1 && inView < state.pictureFirst + MARGIN / 3) ||
        (state.pictureLast < state.drawnRows && inView + visible > state.pictureLast - MARGIN / 3))
      drawPicture();
  });
}

// Marks in the picture the row of the line the cursor is on, when it has one.
export function markCursorRow() {
  const marker = $("cursor-row");
  if (!state.geometry || !marker) return;
  const line = state.view.state.doc.lineAt(state.view.state.selection.main.head).number;
  const row = rowOfLine(state.view.state.doc, line);
  marker.hidden = row < 0;
  if (row < 0) return;
  marker.style.top = `${state.geometry.top + row * state.geometry.rowHeight}px`;
  marker.style.left = `${state.geometry.left}px`;
  marker.style.width = `${30 * state.geometry.laneWidth}px`;
  marker.style.height = `${state.geometry.rowHeight}px`;
  marker.dataset.row = String(row + 1);
}
