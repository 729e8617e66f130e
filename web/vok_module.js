// Loads vok's WebAssembly module and gives its functions to the page: each
// takes text or bytes and gives back what vok would print or write.

// Just the four calls of the system the module makes: writing (standard
// error is collected as messages), closing, seeking and asking of a stream.
function systemFor(state) {
  return {
    fd_write(fd, iovs, count, written) {
      const view = new DataView(state.memory.buffer);
      let total = 0;
      for (let i = 0; i < count; i++) {
        const at = view.getUint32(iovs + i * 8, true);
        const length = view.getUint32(iovs + i * 8 + 4, true);
        if (fd === 2) state.messages.push(new Uint8Array(state.memory.buffer, at, length).slice());
        total += length;
      }
      view.setUint32(written, total, true);
      return 0;
    },
    fd_close() { return 0; },
    fd_seek() { return 70; },  // ESPIPE: the standard streams cannot seek
    fd_fdstat_get(fd, stat) {
      const view = new DataView(state.memory.buffer);
      view.setUint8(stat, 2);  // a character device
      view.setUint16(stat + 2, 0, true);
      view.setBigUint64(stat + 8, 0n, true);
      view.setBigUint64(stat + 16, 0n, true);
      return 0;
    },
  };
}

// Every other call of the system the module might make answers "not
// supported" (ENOTSUP), so that a new one shows as an error, not a blank page.
function withTheRest(system) {
  return new Proxy(system, {
    get: (known, name) => (name in known ? known[name] : () => 58),
    has: () => true,
  });
}

export async function loadVok(source) {
  const state = { memory: null, messages: [] };
  const imports = new Proxy({ wasi_snapshot_preview1: withTheRest(systemFor(state)) }, {
    get: (known, name) => known[name] || withTheRest({}),
  });
  const module = source instanceof WebAssembly.Module ? source : await WebAssembly.compile(source);
  let e;
  // A fresh instance: at the start, and after a call that trapped (damaged
  // XML, which the parser cannot come back from), whose memory is then left.
  function start() {
    e = new WebAssembly.Instance(module, imports).exports;
    state.memory = e.memory;
    e._initialize();
  }
  start();
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // A problem as the module records it (line, column, end column, byte,
  // severity, message, and the message with its place in front, as vok says
  // it): { error: that last, problem: { line, column, endColumn, byte,
  // severity, message } }.
  const unescape = (f) => f.replace(/\\(.)/g, (_, c) => (c === "t" ? "\t" : c === "n" ? "\n" : c));
  function failure(record) {
    const [line, column, endColumn, byte, severity, message, words] = record.split("\t");
    return { error: unescape(words || ""), problem: { line: +line, column: +column, endColumn: +endColumn,
                                                     byte: +byte, severity, message: unescape(message || "") } };
  }
  // What the last call has to tell besides its result.
  const told = () => decoder.decode(new Uint8Array(e.memory.buffer, e.vok_told(), e.vok_told_size()).slice());

  // Runs |work|; when the module traps, the problem it left, and a fresh
  // instance for the next call.
  function guarded(work) {
    try {
      return work();
    } catch (trap) {
      if (!(trap instanceof WebAssembly.RuntimeError)) throw trap;
      const at = e.vok_xml_error_text();
      const bytes = new Uint8Array(e.memory.buffer, at, 400);
      const record = decoder.decode(bytes.slice(0, Math.max(0, bytes.indexOf(0))));
      start();
      return record ? failure(record) : { error: "the file could not be read" };
    }
  }
  // Copies |bytes| into the module's memory for a call; free() gives it back.
  function put(bytes) {
    const buffer = e.vok_buffer(bytes.length);
    new Uint8Array(e.memory.buffer, buffer, bytes.length).set(bytes);
    return buffer;
  }

  // Calls |name| on the bytes; returns its result and the bytes it left.
  function call(name, bytes, ...more) {
    state.messages = [];
    const buffer = e.vok_buffer(bytes.length);
    new Uint8Array(e.memory.buffer, buffer, bytes.length).set(bytes);
    const value = e[name](buffer, bytes.length, ...more);
    e.vok_free(buffer);
    const at = e.vok_result();
    const size = e.vok_result_size();
    const output = at ? new Uint8Array(e.memory.buffer, at, size).slice() : new Uint8Array(0);
    let length = 0;
    for (const m of state.messages) length += m.length;
    const all = new Uint8Array(length);
    let place = 0;
    for (const m of state.messages) { all.set(m, place); place += m.length; }
    return { value, output, messages: decoder.decode(all) };
  }
  const bytesOf = (x) => (typeof x === "string" ? encoder.encode(x) : x);

  return {
    // Each problem of a score, as vok check finds it: { line, column,
    // endColumn, severity, message, fix: [{ line, column, endColumn, text }] };
    // the first thousand, and in .more the count of the others.
    check(score) {
      const { output } = call("vok_check", bytesOf(score));
      const found = [];
      for (const record of decoder.decode(output).split("\n")) {
        if (!record) continue;
        const f = record.split("\t");
        const fix = [];
        for (let i = 5; i + 3 < f.length; i += 4)
          fix.push({ line: +f[i], column: +f[i + 1], endColumn: +f[i + 2], text: unescape(f[i + 3]) });
        found.push({ line: +f[0], column: +f[1], endColumn: +f[2], severity: f[3],
                     message: unescape(f[4]), fix });
      }
      found.more = e.vok_check_more();  // beyond those recorded
      return found;
    },
    // The roll vok_compiler writes for the score: { converted, roll }, the roll
    // as far as it goes when the score has errors.
    compile(score) {
      const { value, output } = call("vok_compile", bytesOf(score));
      return { converted: value === 1, roll: output };
    },
    // The picture of a roll, as vok svg draws it.
    // The picture of a roll, as vok svg draws it; of rows |first| to |last|
    // (from 1, both included) as vok svg --rows draws them, when given.
    // With |score|, the score it was made from, its beat and bar lines too.
    draw(roll, first = 0, last = 0, score = null) {
      const bytes = score ? bytesOf(score) : new Uint8Array(0);
      const s = put(bytes);
      const { output } = call("vok_draw", bytesOf(roll), first, last, s, bytes.length);
      e.vok_free(s);
      return decoder.decode(output);
    },
    // The picture of a score with errors: its rows as far as they go, the
    // unknown tokens left out and their rows marked: { picture, rows }.
    drawScore(score, first = 0, last = 0) {
      const { value, output } = call("vok_draw_score", bytesOf(score), first, last);
      return { picture: decoder.decode(output), rows: value };
    },
    // rows, holes, lowest, highest, complete, errors
    figures(roll) { return JSON.parse(decoder.decode(call("vok_figures", bytesOf(roll)).output)); },
    // The same figures of the roll drawScore() draws for a score, errors and all.
    scoreFigures(score) { return JSON.parse(decoder.decode(call("vok_score_figures", bytesOf(score)).output)); },
    // The score that vok import makes of a MIDI file or MusicXML (tracks: the
    // tracks or parts, from 1, all when none; .mxl is unpacked first; name:
    // the file's, which names the score when the song does not): { score,
    // summary, warnings } (each warning as vok import words it) or a failure.
    importSong(bytes, { rowsPerBeat = 0, shift = "auto", tracks = [], name = "" } = {}) {
      return guarded(() => {
        const buffer = put(bytes);
        const nameBytes = new TextEncoder().encode(name);
        const named = put(nameBytes);
        const chosen = put(new Uint8Array(Int32Array.from(tracks).buffer));
        const auto = shift === "auto" ? 1 : 0;
        const ok = e.vok_import(buffer, bytes.length, rowsPerBeat, auto, auto ? 0 : shift, chosen, tracks.length,
                                named, nameBytes.length);
        e.vok_free(buffer);
        e.vok_free(named);
        e.vok_free(chosen);
        if (!ok) return failure(told());
        const output = new Uint8Array(e.memory.buffer, e.vok_result(), e.vok_result_size()).slice();
        const [summary, ...warnings] = told().split("\n");
        return { score: decoder.decode(output), summary, warnings };
      });
    },
    // What vok import --list prints for a MIDI file or MusicXML: { list } or a failure.
    songList(bytes) {
      return guarded(() => {
        const { value, output } = call("vok_song_list", bytes);
        return value ? { list: decoder.decode(output) } : failure(told());
      });
    },
    // The entry of a .mxl file to unpack: without |container| (its unpacked
    // bytes) the container, else the score it names: { kind: "container" or
    // "score", offset, packed, size, method, name } or a failure.
    mxlEntry(archive, container = null) {
      return guarded(() => {
        const a = put(archive);
        const c = put(container || new Uint8Array(0));
        const ok = e.vok_mxl_entry(a, archive.length, c, container ? container.length : 0);
        e.vok_free(a);
        e.vok_free(c);
        if (!ok) return failure(told());
        const line = decoder.decode(new Uint8Array(e.memory.buffer, e.vok_result(), e.vok_result_size()));
        const [kind, offset, packed, size, method] = line.split(" ");
        const name = line.split(" ").slice(5).join(" ").replace(/\n$/, "");
        return { kind, offset: +offset, packed: +packed, size: +size, method: +method, name };
      });
    },
    // What a file holds, by vok's rule: "midi", "mxl", "musicxml",
    // "other-xml" (XML of no evident kind), "roll" or "none" (a score, say).
    fileKind(bytes, name) {
      const head = bytes.subarray(0, 4096);
      const n = encoder.encode(name);
      const h = put(head);
      const p = put(n);
      const kind = e.vok_file_kind(h, head.length, p, n.length);
      e.vok_free(h);
      e.vok_free(p);
      return ["midi", "mxl", "musicxml", "other-xml", "roll", "none"][kind];
    },
    // The failure of an entry that did not unpack in the page, as vok says it.
    unpackProblem(entry) {
      const name = encoder.encode(entry.name);
      const n = put(name);
      e.vok_unpack_problem(n, name.length, entry.method);
      e.vok_free(n);
      return failure(told());
    },
    // The MIDI file of a roll, as vok midi writes it, at the score's tempo
    // or at |bpm| and |rowsPerBeat| where given: { midi } or a failure.
    midi(roll, score, { bpm = 0, rowsPerBeat = 0 } = {}) {
      const r = put(roll);
      const s = put(bytesOf(score));
      const ok = e.vok_midi(r, roll.length, s, bytesOf(score).length, bpm, rowsPerBeat);
      e.vok_free(r);
      e.vok_free(s);
      if (!ok) return failure(told());
      return { midi: new Uint8Array(e.memory.buffer, e.vok_result(), e.vok_result_size()).slice() };
    },
    // The PDF of a roll to print, as vok print writes it for the score's
    // bars and rows a beat (or |rowsPerBeat|), the strip of |profile| (an
    // object of figures in mm, such as { width: 70, beat: 8 }) and |paper|
    // ("a4", "letter" or "210x297"): { pdf } or a failure.
    print(roll, score, { profile = null, paper = "a4", rowsPerBeat = 0 } = {}) {
      const r = put(roll);
      const s = put(bytesOf(score));
      const p = put(encoder.encode(profile ? JSON.stringify(profile) : ""));
      const size = encoder.encode(paper);
      const q = put(size);
      const ok = e.vok_print(r, roll.length, s, bytesOf(score).length, p,
                             profile ? encoder.encode(JSON.stringify(profile)).length : 0,
                             q, size.length, rowsPerBeat);
      for (const b of [r, s, p, q]) e.vok_free(b);
      if (!ok) return failure(told());
      return { pdf: new Uint8Array(e.memory.buffer, e.vok_result(), e.vok_result_size()).slice() };
    },
    // The drawing of a roll for a laser or vinyl cutter, as vok cut makes it
    // (the strip of |profile|, as for print; the score's rows a beat), in
    // pieces of at most |bed| mm, for a beam of |kerf| mm: { svg } (its
    // bytes) or a failure.
    cut(roll, score, { profile = null, bed = 0, kerf = 0 } = {}) {
      const r = put(roll);
      const s = put(bytesOf(score));
      const text = encoder.encode(profile ? JSON.stringify(profile) : "");
      const p = put(text);
      const ok = e.vok_cut(r, roll.length, s, bytesOf(score).length, p, text.length, bed, kerf);
      for (const b of [r, s, p]) e.vok_free(b);
      if (!ok) return failure(told());
      return { svg: new Uint8Array(e.memory.buffer, e.vok_result(), e.vok_result_size()).slice() };
    },
    // The time a score's remarks give: { rowsPerBeat, stated, tempos: [{ row, bpm }] }.
    timing(score) {
      const [head, ...changes] = decoder.decode(call("vok_timing", bytesOf(score)).output)
        .trim().split("\n");
      const [rowsPerBeat, stated] = head.split(" ").map(Number);
      const tempos = changes.map((line) => {
        const [row, bpm] = line.split(" ").map(Number);
        return { row, bpm };
      });
      return { rowsPerBeat, stated: stated === 1, tempos };
    },
    // The lines of a score as the conversion reads them, a line past 998
    // characters as two or more: an Int32Array of four numbers a line, its
    // line (from 1), its row (from 0; -1 on any but a note line), the
    // TRANSPOSE in force once it is read, and its kind (0 the header, 1 a
    // note line, 2 TRANSPOSE, 3 END, 4 after END).
    walk(score) {
      const { output } = call("vok_walk", bytesOf(score));
      return new Int32Array(output.buffer, output.byteOffset, output.length / 4);
    },
    // The notes of a line of the score (its text, without the line feed) as
    // its row takes them at TRANSPOSE |amount|: the tokens after its last
    // "xxx", each with where it starts in |text| and the note it names (0 is
    // G-1, inside the range or not; null for a token that names none), and
    // where the tokens end: { notes: [{ from, note }], end }.
    lineNotes(text, amount) {
      const bytes = encoder.encode(text);
      const { output } = call("vok_line_notes", bytes, amount);
      const numbers = new Int32Array(output.buffer, output.byteOffset, output.length / 4);
      // The module counts in bytes of UTF-8, the text in characters.
      let at = (column) => column;
      if (bytes.length !== text.length) {
        const place = new Int32Array(bytes.length + 1);
        let bytesSoFar = 0;
        let chars = 0;
        for (const ch of text) {
          const size = encoder.encode(ch).length;
          for (let i = 0; i < size; i++) place[bytesSoFar + i] = chars;
          bytesSoFar += size;
          chars += ch.length;
        }
        place[bytesSoFar] = chars;
        at = (column) => place[column];
      }
      const notes = [];
      const notANote = e.vok_not_a_note();
      for (let i = 0; i + 1 < numbers.length; i += 2)
        notes.push({ from: at(numbers[i]), note: numbers[i + 1] === notANote ? null : numbers[i + 1] });
      return { notes, end: at(numbers[numbers.length - 1]) };
    },
    // The name of note |k| (0 is G-1, inside the range or not) as a token
    // writes it, "C#2"; null where no token can (past octaves 0 to 9).
    noteName(k) {
      const size = e.vok_note_name(k);
      return size === 3 ? decoder.decode(new Uint8Array(e.memory.buffer, e.vok_result(), size).slice()) : null;
    },
    // The rows of a roll, each a list of its notes (0 is G-1), and the
    // picture's geometry: { geometry: { left, top, laneWidth, rowHeight,
    // lowestKey }, rows: [[...], ...] }.
    rows(roll) {
      const [head, ...lines] = decoder.decode(call("vok_rows", bytesOf(roll)).output).split("\n");
      const [left, top, laneWidth, rowHeight, lowestKey] = head.split(" ").map(Number);
      lines.pop();  // after the last line end
      return { geometry: { left, top, laneWidth, rowHeight, lowestKey },
               rows: lines.map((l) => (l ? l.split(" ").map(Number) : [])) };
    },
    // A score that gives the roll back, or for a damaged roll a failure
    // (its first problem).
    score(roll) {
      const { value, output } = call("vok_score", bytesOf(roll));
      return value === 0 ? decoder.decode(output) : failure(told());
    },
  };
}
