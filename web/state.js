// The page's shared state: one plain object that every part of the page
// reads and writes, in place of variables of its own.
export const state = {
  // The WebAssembly module (vok_module.js) and the editor.
  vok: null,
  view: null,
  // The score's bytes: whether it is shown one character a byte (Latin-1)
  // rather than as UTF-8 (score.js), and whether it has changed since it
  // was last opened from or saved to a file.
  oneCharacterAByte: false,
  dirty: false,
  keepTimer: 0,  // the wait before the text is kept in the browser
  edits: 0,  // changes made to the text, so that what was found in it is looked for again
  // The line walk of the text last walked (score.js's walkOf()).
  walked: { doc: null },
  // The worker (asking.js), the number of the last question asked it and
  // those not answered yet; each version of the score asked about has a
  // number, by which the worker keeps it for pictures of other rows.
  worker: null,
  asked: 0,
  answers: new Map(),
  versions: 0,
  // The roll last converted: { roll, converted }.
  current: { roll: null, converted: false },
  listedText: null,  // what the problems list says, so that it changes (and is announced) only when it must
  // The picture (picture.js): its geometry, the same for every roll (as vok
  // svg draws it); the score drawn, its roll or as far as it goes when it
  // has errors, and its number, by which the worker keeps it; its rows.
  geometry: null,
  drawnBytes: null,
  drawnVersion: 0,
  drawnRows: 0,
  picture: "",  // the SVG text of the roll as drawn last
  pictureUrl: null,
  pictureFirst: 1,  // the first row of the picture drawn
  pictureLast: 0,   // its last, 0 when drawn whole
  pictureAsked: false,  // a window of a long roll asked of the worker, not answered yet
  pictureFrame: 0,  // the frame that looks at the view again
  printing: false,
  scale: 1,  // the picture's zoom
  grid: { row: 0, lane: 0 },  // the grid cursor of the picture: its row (from 0) and lane
  // Opening (opening.js): scores put in the editor, files opened and songs
  // imported, counted so that an answer to an older one is passed over; the
  // name downloads take; the song last opened, to import again.
  scoresSet: 0,
  openings: 0,
  openedName: "",
  openedSong: null,
  // Playing (player.js): what plays, Play pressed last and the page's sound.
  playing: null,
  playPressed: 0,
  audio: null,
};
