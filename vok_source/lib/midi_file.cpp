#include "midi_file.h"

#include <algorithm>

namespace {

// Reads bytes of the file, counting them, for messages that name the place.
struct byte_reader {
  std::FILE* file;
  std::uint64_t offset = 0;
  bool end = false;
};

bool take(byte_reader* r, std::uint8_t* byte) {
  const int c = std::getc(r->file);
  if (c == EOF) {
    r->end = true;
    return false;
  }
  *byte = static_cast<std::uint8_t>(c);
  ++r->offset;
  return true;
}

bool take_number(byte_reader* r, int bytes, std::uint32_t* value) {
  *value = 0;
  for (int i = 0; i < bytes; ++i) {
    std::uint8_t b;
    if (!take(r, &b)) return false;
    *value = *value << 8 | b;
  }
  return true;
}

bool damaged(std::uint64_t at, const std::string& what, problem* why) {
  why->byte = static_cast<long long>(at);
  why->message = what;
  return false;
}

// The open notes of a track, by channel and key: the earliest starts end
// first. Each is a queue linked through the notes themselves: while a note
// is open, its length holds the index of the next open note of its key.
constexpr std::uint32_t no_note = 0xFFFFFFFF;
struct open_queue {
  std::uint32_t first = no_note;
  std::uint32_t last = no_note;
};
// The queues of 16 channels x 128 keys, kept from track to track, and those
// a track has used, so that ending a track costs what it holds, not 2048.
struct open_notes {
  std::vector<open_queue> queues = std::vector<open_queue>(std::size_t{16} * 128);
  std::vector<bool> used = std::vector<bool>(std::size_t{16} * 128, false);
  std::vector<std::uint16_t> used_list;
};

struct track_reader {
  byte_reader* r;
  std::uint64_t chunk_end;  // offset just past the track's chunk
  song_data* song;
  std::uint16_t number;
  std::uint64_t tick = 0;
  int running = 0;  // running status, 0 for none
  open_notes* open;
  problem* why;
  bool keep;
  bool after_system = false;  // the last event was a meta or system exclusive event
};

bool in_chunk(track_reader* t, std::uint8_t* byte, const char* what) {
  if (t->r->offset >= t->chunk_end)
    return damaged(t->r->offset, std::string("the track ends inside ") + what, t->why);
  if (!take(t->r, byte))
    return damaged(t->r->offset, std::string("the file ends inside ") + what, t->why);
  return true;
}

// A variable-length number: at most four bytes, seven bits each.
bool take_length(track_reader* t, std::uint32_t* value, const char* what) {
  const std::uint64_t at = t->r->offset;
  *value = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b;
    if (!in_chunk(t, &b, what)) return false;
    *value = *value << 7 | (b & 0x7Fu);
    if ((b & 0x80u) == 0) return true;
  }
  return damaged(at, std::string("a number longer than four bytes in ") + what, t->why);
}

// Ends the open note |n| at the track's time.
void end_note(track_reader* t, std::uint32_t n) {
  song_note& note = t->song->notes[n];
  const std::uint64_t length = t->tick - note.onset;
  note.length = length > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<std::uint32_t>(length);
}

bool note_on(track_reader* t, int channel, int key) {
  song_data* s = t->song;
  song_track& info = s->tracks.back();
  if (t->keep) {
    if (s->notes.size() >= no_note) return false;
    const auto n = static_cast<std::uint32_t>(s->notes.size());
    s->notes.push_back(song_note{t->tick, no_note, static_cast<std::uint8_t>(key),
                                 static_cast<std::uint8_t>(channel + 1), t->number});
    const std::size_t place =
        static_cast<std::size_t>(channel) * 128 + static_cast<std::size_t>(key);
    open_queue& q = t->open->queues[place];
    if (!t->open->used[place]) {
      t->open->used[place] = true;
      t->open->used_list.push_back(static_cast<std::uint16_t>(place));
    }
    if (q.last == no_note)
      q.first = n;
    else
      s->notes[q.last].length = n;
    q.last = n;
  }
  info.channels = static_cast<std::uint16_t>(info.channels | (1u << channel));
  ++info.notes;
  if (info.lowest < 0 || key < info.lowest) info.lowest = key;
  if (key > info.highest) info.highest = key;
  return true;
}

void note_off(track_reader* t, int channel, int key) {
  if (!t->keep) return;
  open_queue& q =
      t->open->queues[static_cast<std::size_t>(channel) * 128 + static_cast<std::size_t>(key)];
  if (q.first == no_note) return;  // no note to end
  const std::uint32_t n = q.first;
  q.first = t->song->notes[n].length;
  if (q.first == no_note) q.last = no_note;
  end_note(t, n);
}

bool read_track(track_reader* t) {
  for (;;) {
    if (t->r->offset >= t->chunk_end) {
      // The chunk ends without an end-of-track event: taken as one.
      break;
    }
    std::uint32_t delta;
    if (!take_length(t, &delta, "a delta time")) return false;
    t->tick += delta;
    const std::uint64_t at = t->r->offset;
    std::uint8_t status;
    if (!in_chunk(t, &status, "an event")) return false;
    std::uint8_t data[2];
    int first = -1;
    if (status < 0x80) {
      if (t->running == 0) return damaged(at, "a data byte where an event must start", t->why);
      // Strictly a meta or system exclusive event ends running status; players
      // and other readers keep it, and so does vok, counting each such event.
      if (t->after_system) {
        if (t->song->running_after_system++ == 0) t->song->first_running_after_system = at;
      }
      first = status;
      status = static_cast<std::uint8_t>(t->running);
    }
    t->after_system = status >= 0xF0;
    if (status < 0xF0) {
      t->running = status;
      const int kind = status >> 4;
      const int count = kind == 0xC || kind == 0xD ? 1 : 2;
      for (int i = 0; i < count; ++i) {
        if (i == 0 && first >= 0) {
          data[0] = static_cast<std::uint8_t>(first);
          continue;
        }
        const std::uint64_t place = t->r->offset;
        if (!in_chunk(t, &data[i], "an event")) return false;
        if (data[i] >= 0x80) return damaged(place, "a status byte inside an event", t->why);
      }
      const int channel = status & 0x0F;
      if (kind == 0x9 && data[1] > 0) {
        if (!note_on(t, channel, data[0]))
          return damaged(at, "more notes than a song can hold", t->why);
      } else if (kind == 0x8 || kind == 0x9)
        note_off(t, channel, data[0]);
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      std::uint32_t length;
      if (!take_length(t, &length, "a system exclusive event")) return false;
      for (std::uint32_t i = 0; i < length; ++i)
        if (!in_chunk(t, &data[0], "a system exclusive event")) return false;
      continue;
    }
    if (status != 0xFF) return damaged(at, "a status byte that has no place in a file", t->why);
    std::uint8_t type;
    if (!in_chunk(t, &type, "a meta event")) return false;
    std::uint32_t length;
    if (!take_length(t, &length, "a meta event")) return false;
    std::string bytes;
    for (std::uint32_t i = 0; i < length; ++i) {
      if (!in_chunk(t, &data[0], "a meta event")) return false;
      if (bytes.size() < 256) bytes += static_cast<char>(data[0]);  // enough of any of them
    }
    if (type == 0x2F) break;  // end of track
    if (type == 0x03 && t->song->tracks.back().name.empty()) t->song->tracks.back().name = bytes;
    if (type == 0x51 && length == 3) {
      const std::uint32_t microseconds = static_cast<std::uint32_t>(
          static_cast<std::uint8_t>(bytes[0]) << 16 | static_cast<std::uint8_t>(bytes[1]) << 8 |
          static_cast<std::uint8_t>(bytes[2]));
      if (microseconds > 0) t->song->tempos.push_back(song_tempo{t->tick, microseconds});
    }
    if (type == 0x58 && length >= 2 && static_cast<std::uint8_t>(bytes[1]) < 8 && bytes[0] != 0)
      t->song->signatures.push_back(song_time_signature{
          t->tick, static_cast<std::uint8_t>(bytes[0]), 1 << static_cast<std::uint8_t>(bytes[1])});
  }
  // What lies between an end-of-track event and the end of the chunk is skipped.
  std::uint8_t skipped;
  while (t->r->offset < t->chunk_end)
    if (!take(t->r, &skipped)) return damaged(t->r->offset, "the file ends inside a track", t->why);
  // Notes still sounding end with their track, which leaves every queue empty.
  for (const std::uint16_t place : t->open->used_list) {
    open_queue& q = t->open->queues[place];
    for (std::uint32_t n = q.first; n != no_note;) {
      const std::uint32_t next = t->song->notes[n].length;
      end_note(t, n);
      n = next;
    }
    q = open_queue();
    t->open->used[place] = false;
  }
  t->open->used_list.clear();
  return true;
}

}  // namespace

bool read_midi(std::FILE* file, song_data* song, problem* why, bool keep_notes) {
  byte_reader r{file};
  *song = song_data();
  std::uint32_t tag, length, format, tracks, division;
  if (!take_number(&r, 4, &tag) || tag != 0x4D546864)  // "MThd"
    return damaged(0, "no MThd header: not a MIDI file", why);
  if (!take_number(&r, 4, &length) || length < 6)
    return damaged(4, "the header is shorter than six bytes", why);
  if (!take_number(&r, 2, &format) || !take_number(&r, 2, &tracks) ||
      !take_number(&r, 2, &division))
    return damaged(r.offset, "the file ends inside its header", why);
  for (std::uint32_t i = 6; i < length; ++i) {
    std::uint8_t skipped;
    if (!take(&r, &skipped)) return damaged(r.offset, "the file ends inside its header", why);
  }
  if (format == 2) {
    why->message = "format 2 (independent sequences) is not supported: save it as format 0 or 1";
    return false;
  }
  if (format > 2) return damaged(8, "format " + std::to_string(format) + " is not known", why);
  if (division & 0x8000) {
    why->message =
        "its time is in SMPTE frames, which is not supported: save it with ticks per quarter";
    return false;
  }
  if (division == 0) return damaged(12, "a division of 0 ticks per quarter", why);
#ifndef __wasi__
  // Room for as many notes as the file could hold (three bytes each at least):
  // only the pages the notes fill are ever touched, and the notes never move.
  const long here = std::ftell(file);
  if (keep_notes && here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > here && std::fseek(file, here, SEEK_SET) == 0)
      song->notes.reserve(
          std::min<std::size_t>(static_cast<std::size_t>(size - here) / 3, no_note));
    else
      std::fseek(file, here, SEEK_SET);
  }
#endif
  song->format = static_cast<int>(format);
  song->division = static_cast<int>(division);
  std::uint16_t number = 0;
  open_notes open;
  for (;;) {
    const std::uint64_t at = r.offset;
    if (!take_number(&r, 4, &tag)) {
      if (r.end && r.offset == at) break;  // the end of the file, between chunks
      return damaged(at, "the file ends inside a chunk's header", why);
    }
    if (!take_number(&r, 4, &length))
      return damaged(at, "the file ends inside a chunk's header", why);
    if (tag != 0x4D54726B) {  // not "MTrk": an unknown chunk, skipped
      std::uint8_t skipped;
      for (std::uint32_t i = 0; i < length; ++i)
        if (!take(&r, &skipped)) return damaged(r.offset, "the file ends inside a chunk", why);
      continue;
    }
    if (number == 0xFFFF) return damaged(at, "more than 65535 tracks", why);
    ++number;
    song->tracks.emplace_back();
    track_reader t{&r, r.offset + length, song, number, 0, 0, &open, why, keep_notes};
    if (!read_track(&t)) return false;
  }
  if (song->tracks.empty()) return damaged(r.offset, "no track", why);
  // In place, so that sorting takes no memory of its own; a file of one track
  // has its notes in order already.
  const auto earlier = [](const song_note& a, const song_note& b) {
    return a.onset != b.onset ? a.onset < b.onset : a.track < b.track;
  };
  if (!std::is_sorted(song->notes.begin(), song->notes.end(), earlier))
    std::sort(song->notes.begin(), song->notes.end(), earlier);
  std::stable_sort(song->tempos.begin(), song->tempos.end(),
                   [](const song_tempo& a, const song_tempo& b) { return a.tick < b.tick; });
  std::stable_sort(
      song->signatures.begin(), song->signatures.end(),
      [](const song_time_signature& a, const song_time_signature& b) { return a.tick < b.tick; });
  return true;
}

namespace {

void put(midi_writer* w, const std::uint8_t* bytes, std::size_t count) {
  w->length += count;
  if (w->out && std::fwrite(bytes, 1, count, w->out) != count) w->failed = true;
}

// A variable-length number: seven bits a byte, the high bit set on all but
// the last; at most four bytes (28 bits) in a file.
void put_number(midi_writer* w, std::uint32_t value) {
  std::uint8_t bytes[4];
  int n = 1;
  bytes[3] = static_cast<std::uint8_t>(value & 0x7F);
  while ((value >>= 7) > 0 && n < 4) {
    bytes[3 - n] = static_cast<std::uint8_t>(0x80 | (value & 0x7F));
    ++n;
  }
  put(w, bytes + 4 - n, static_cast<std::size_t>(n));
}

constexpr std::uint32_t longest_delta = 0x0FFFFFFF;

void put_delta(midi_writer* w, std::uint64_t tick) {
  std::uint64_t delta = tick - w->last;
  w->last = tick;
  // A longer silence than a delta time holds is bridged by empty text events.
  static const std::uint8_t empty_text[] = {0xFF, 0x01, 0x00};
  for (; delta > longest_delta; delta -= longest_delta) {
    put_number(w, longest_delta);
    put(w, empty_text, sizeof empty_text);
  }
  put_number(w, static_cast<std::uint32_t>(delta));
}

}  // namespace

void write_midi_header(midi_writer* w, int division, std::uint64_t track_length) {
  const std::uint8_t header[] = {'M',
                                 'T',
                                 'h',
                                 'd',
                                 0,
                                 0,
                                 0,
                                 6,
                                 0,
                                 0,
                                 0,
                                 1,
                                 static_cast<std::uint8_t>(division >> 8),
                                 static_cast<std::uint8_t>(division & 0xFF),
                                 'M',
                                 'T',
                                 'r',
                                 'k',
                                 static_cast<std::uint8_t>(track_length >> 24),
                                 static_cast<std::uint8_t>(track_length >> 16),
                                 static_cast<std::uint8_t>(track_length >> 8),
                                 static_cast<std::uint8_t>(track_length)};
  if (w->out && std::fwrite(header, 1, sizeof header, w->out) != sizeof header) w->failed = true;
}

void write_midi_event(midi_writer* w, std::uint64_t tick, const std::uint8_t* bytes,
                      std::size_t count) {
  put_delta(w, tick);
  put(w, bytes, count);
}

void write_midi_meta(midi_writer* w, std::uint64_t tick, int type, const std::string& data) {
  put_delta(w, tick);
  const std::uint8_t head[] = {0xFF, static_cast<std::uint8_t>(type)};
  put(w, head, 2);
  put_number(w, static_cast<std::uint32_t>(data.size()));  // the data are short
  put(w, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}
