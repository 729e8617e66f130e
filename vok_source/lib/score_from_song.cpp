#include "score_from_song.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "conversion.h"
#include "musicxml.h"
#include "note_names.h"
#include "repeat_check.h"
#include "roll_output.h"
#include "shown_text.h"
#include "song.h"
#include "strip_profile.h"

namespace {

constexpr int lowest_key = midi_key_of(0);
constexpr int highest_key = midi_key_of(note_count - 1);
// A notated song's grids when no exact one holds it, and a MIDI file's, with
// quintuplets and septuplets.
const int candidates[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 15, 16, 20, 24, 28};
constexpr std::size_t candidate_count = sizeof candidates / sizeof candidates[0];
constexpr std::size_t phases_tried = 3;         // 0, the first onset, the common offset
constexpr double kept_ms = 30;                  // an onset this near its row is kept
constexpr std::uint64_t exact_grid_limit = 64;  // rows per beat a notated song may ask for
constexpr std::size_t composer_size = 200;      // bytes of the composer's name kept

std::string key_name(int key) { return note_name_of(key - lowest_key); }

// The numbers (from 1) of the bits set in |mask|, as "1,3,10".
std::string numbers_of(unsigned mask) {
  std::string numbers;
  for (int c = 0; c < 16; ++c)
    if (mask & (1u << c)) numbers += (numbers.empty() ? "" : ",") + std::to_string(c + 1);
  return numbers;
}

bool chosen(const std::vector<int>& list, int value) {
  return list.empty() || std::find(list.begin(), list.end(), value) != list.end();
}

// In a MIDI file channel 10 is drums, left out unless asked for; a notated
// song's channels are its voices.
bool selected(const song_note& n, const song_data& song, const import_options& options) {
  if (!chosen(options.tracks, n.track)) return false;
  if (options.channels.empty()) return n.channel != 10 || song.origin == song_origin::notated_score;
  return chosen(options.channels, n.channel);
}

// A grid: rows a beat, and where they fall. Row r is at tick
// (2 r d + d - lead) / (2 rows), d the ticks a beat: lead is d for a grid
// from tick 0, and from 0 to 2d - 1 for one that starts at |phase|, so that
// row 0 is never more than half a row before tick 0.
struct grid {
  int rows_per_beat;
  std::uint64_t lead;
  std::uint64_t phase;  // the first tick of a beat a row falls on
};

grid grid_from(int rows_per_beat, std::uint64_t phase, int division) {
  const auto d = static_cast<std::uint64_t>(division);
  const auto r = static_cast<std::uint64_t>(rows_per_beat);
  const std::uint64_t offset = phase % d * r % d;  // where the rows fall in a beat, times r
  // The same rows from the earliest tick of the first beat that has one.
  const std::uint64_t period = d / std::gcd(d, r);
  const grid g{rows_per_beat, offset * 2 > d ? 3 * d - 2 * offset : d - 2 * offset, phase % period};
  return g;
}

// The row of a time: the nearest, a half going up.
long long row_of(std::uint64_t tick, const grid& g, int division) {
  return static_cast<long long>((tick * static_cast<std::uint64_t>(g.rows_per_beat) * 2 + g.lead) /
                                (2 * static_cast<std::uint64_t>(division)));
}

// The tick of row |row| of |g|, in parts of 2 rows a tick (as a whole number).
std::int64_t doubled_tick_of(long long row, const grid& g, int division) {
  return 2 * static_cast<std::int64_t>(row) * division + division -
         static_cast<std::int64_t>(g.lead);
}

// Notes struck together: an onset within a sixteenth note of the chord's
// first, and never more than half a row of the grid, starts with it, a strum
// included, so that notes a row apart stay on their rows; a notated song's
// onsets are taken as they are.
struct chord_gathering {
  std::uint64_t span;  // the most ticks from the chord's first onset
  bool any = false;
  std::uint64_t chord = 0;
};

chord_gathering gathering(const song_data& song, int rows_per_beat) {
  const auto division = static_cast<std::uint64_t>(song.division);
  const std::uint64_t half_row = division / (2 * static_cast<std::uint64_t>(rows_per_beat));
  chord_gathering g;
  g.span = song.origin == song_origin::notated_score ? 0 : std::min(division / 4, half_row);
  return g;
}

// The time the note with |onset|, the next in time order, is taken to start.
std::uint64_t start_of(chord_gathering* g, std::uint64_t onset) {
  if (!g->any || onset - g->chord > g->span) g->chord = onset;
  g->any = true;
  return g->chord;
}

// The chosen notes in time order, each with the time it is taken to start.
// Read again from the start for each pass, so that nothing is kept per note.
struct chosen_notes {
  const song_data* song;
  const import_options* options;
  chord_gathering chords;
  std::size_t next = 0;
};

chosen_notes notes_of(const song_data& song, const import_options& options, int rows_per_beat) {
  return chosen_notes{&song, &options, gathering(song, rows_per_beat)};
}

bool next_note(chosen_notes* c, const song_note** note, std::uint64_t* start) {
  const std::vector<song_note>& notes = c->song->notes;
  while (c->next < notes.size() && !selected(notes[c->next], *c->song, *c->options)) ++c->next;
  if (c->next == notes.size()) return false;
  const song_note& n = notes[c->next++];
  *note = &n;
  *start = start_of(&c->chords, n.onset);
  return true;
}

// How well the onsets fit each grid of |grids|: those more than a tenth of a
// row off it, and the furthest, in parts of a row, a chord's notes counted
// at its first onset; and the notes put on the row of a chord struck before
// them, and the furthest after it; in one pass over the notes.
void fit_grids(const song_data& song, const import_options& options, grid_fit* grids,
               std::size_t count) {
  const auto d = static_cast<std::uint64_t>(song.division);
  std::uint64_t furthest[candidate_count] = {};
  std::uint64_t spread[candidate_count] = {};
  chord_gathering chords[candidate_count];
  for (std::size_t g = 0; g < count; ++g) chords[g] = gathering(song, grids[g].rows_per_beat);
  chosen_notes notes = notes_of(song, options, 1);
  const song_note* n;
  std::uint64_t ignored;
  while (next_note(&notes, &n, &ignored)) {
    for (std::size_t g = 0; g < count; ++g) {
      const std::uint64_t start = start_of(&chords[g], n->onset);
      const std::uint64_t m = start * static_cast<std::uint64_t>(grids[g].rows_per_beat) % d;
      const std::uint64_t distance = std::min(m, d - m);
      if (distance * 10 > d) ++grids[g].off;
      furthest[g] = std::max(furthest[g], distance);
      if (start != n->onset) {
        ++grids[g].gathered;
        spread[g] = std::max(spread[g], n->onset - start);
      }
    }
  }
  for (std::size_t g = 0; g < count; ++g) {
    grids[g].furthest = static_cast<double>(furthest[g]) / static_cast<double>(d);
    grids[g].spread =
        static_cast<double>(spread[g]) * grids[g].rows_per_beat / static_cast<double>(d);
  }
}

// The smallest grid, up to exact_grid_limit rows per beat, that holds every
// onset of a notated song exactly, or 0.
int exact_grid(const song_data& song, const import_options& options) {
  const auto d = static_cast<std::uint64_t>(song.division);
  std::uint64_t rows = 1;
  chosen_notes notes = notes_of(song, options, 1);
  const song_note* n;
  std::uint64_t onset;
  while (next_note(&notes, &n, &onset)) {
    rows = std::lcm(rows, d / std::gcd(onset, d));  // the rows a beat this onset needs
    if (rows > exact_grid_limit) return 0;
  }
  return static_cast<int>(rows);
}

int place_of(const song_note& n, int shift, bool fold, bool* folded);

// The tempo of a song at a tick, asked in time order.
struct tempo_walk {
  const song_data* song;
  std::size_t next = 0;
  std::uint32_t microseconds = 500000;  // a quarter note's until the file sets it
};

std::uint32_t tempo_at(tempo_walk* w, std::uint64_t tick) {
  while (w->next < w->song->tempos.size() && w->song->tempos[w->next].tick <= tick)
    w->microseconds = w->song->tempos[w->next++].microseconds;
  return w->microseconds;
}

// A grid tried for a MIDI file, and what it does to the notes so far.
struct tried_grid {
  grid place;
  grid_fit fit;
  chord_gathering chords;
  std::uint64_t spread = 0;  // ticks
  long long last_row[note_count];
  std::uint64_t last_start[note_count];  // of the chord last struck there
};

// The phases worth trying at |rows_per_beat| rows a beat: 0, the first
// onset, and the common offset (the place in the row most chords start at).
// Fills |phases| and returns how many differ.
std::size_t phases_of(const song_data& song, const import_options& options, int rows_per_beat,
                      std::uint64_t* phases) {
  const auto d = static_cast<std::uint64_t>(song.division);
  const auto r = static_cast<std::uint64_t>(rows_per_beat);
  std::vector<std::uint32_t> count(static_cast<std::size_t>(d), 0);
  std::vector<std::uint64_t> example(static_cast<std::size_t>(d), 0);
  chosen_notes notes = notes_of(song, options, rows_per_beat);
  const song_note* n;
  std::uint64_t start;
  std::uint64_t first = 0;
  bool any = false;
  std::uint64_t previous = 0;
  while (next_note(&notes, &n, &start)) {
    if (!any) first = start;
    if (any && start == previous) continue;  // a chord counts once
    any = true;
    previous = start;
    const std::uint64_t place = start % d * r % d;
    const auto at = static_cast<std::size_t>(place);  // below the division
    if (count[at]++ == 0) example[at] = start;
  }
  std::size_t most = 0;
  for (std::size_t place = 1; place < d; ++place)
    if (count[place] > count[most]) most = place;
  const std::uint64_t wanted[phases_tried] = {0, first, example[most]};
  std::size_t found = 0;
  for (const std::uint64_t phase : wanted) {
    const grid g = grid_from(rows_per_beat, phase, song.division);
    bool known = false;
    for (std::size_t i = 0; i < found; ++i)
      known = known || grid_from(rows_per_beat, phases[i], song.division).lead == g.lead;
    if (!known) phases[found++] = g.phase;
  }
  return found;
}

// A MIDI file's grid: of those the options leave, the coarsest that keeps
// the music, and of its phases the one with the most notes near their rows,
// then the fewest merged, then the smallest error; when none keeps the
// music, the one with the most notes near their rows less those merged.
grid_fit played_grid(const song_data& song, const import_options& options, int shift) {
  std::vector<tried_grid> grids;
  const int forced[] = {options.rows_per_beat};
  const int* rows_list = options.rows_per_beat > 0 ? forced : candidates;
  const std::size_t rows_count = options.rows_per_beat > 0 ? 1 : candidate_count;
  for (std::size_t i = 0; i < rows_count; ++i) {
    std::uint64_t phases[phases_tried];
    std::size_t count = 1;
    if (options.phase >= 0)
      phases[0] = static_cast<std::uint64_t>(options.phase);
    else
      count = phases_of(song, options, rows_list[i], phases);
    for (std::size_t p = 0; p < count; ++p) {
      tried_grid t;
      t.place = grid_from(rows_list[i], phases[p], song.division);
      t.fit = grid_fit{rows_list[i], 0, 0.0, 0, 0.0};
      t.fit.phase = t.place.phase;
      t.chords = gathering(song, rows_list[i]);
      std::fill(t.last_row, t.last_row + note_count, -1LL);
      std::fill(t.last_start, t.last_start + note_count, 0);
      grids.push_back(t);
    }
  }
  const auto d = static_cast<double>(song.division);
  tempo_walk tempo{&song};
  chosen_notes notes = notes_of(song, options, 1);
  const song_note* n;
  std::uint64_t ignored;
  std::size_t total = 0;
  while (next_note(&notes, &n, &ignored)) {
    ++total;
    const double microseconds = tempo_at(&tempo, n->onset);
    bool folded;
    const int k = place_of(*n, shift, options.fold, &folded);
    for (tried_grid& t : grids) {
      const std::uint64_t start = start_of(&t.chords, n->onset);
      const long long row = row_of(start, t.place, song.division);
      // Each note is measured at its own onset, a chord's too, so that notes
      // gathered onto a row count as far from it as they are played.
      const std::int64_t off = 2 * static_cast<std::int64_t>(n->onset) * t.fit.rows_per_beat -
                               doubled_tick_of(row, t.place, song.division);
      const double ms = static_cast<double>(off < 0 ? -off : off) / (2.0 * t.fit.rows_per_beat) *
                        microseconds / d / 1000.0;
      if (ms <= kept_ms) ++t.fit.within;
      t.fit.furthest_ms = std::max(t.fit.furthest_ms, ms);
      if (k >= 0) {
        // Notes of one chord on one key are one note played twice at once.
        if (t.last_row[k] == row && t.last_start[k] != start) ++t.fit.merged;
        t.last_row[k] = row;
        t.last_start[k] = start;
      }
      if (start != n->onset) {
        ++t.fit.gathered;
        t.spread = std::max(t.spread, n->onset - start);
      }
    }
  }
  const tried_grid* best = nullptr;
  for (tried_grid& t : grids) {
    t.fit.keeps = keeps_music(t.fit.within, t.fit.merged, total);
    t.fit.spread = static_cast<double>(t.spread) * t.fit.rows_per_beat / d;
  }
  for (const tried_grid& t : grids) {
    if (!best) {
      best = &t;
      continue;
    }
    const grid_fit& a = t.fit;
    const grid_fit& b = best->fit;
    bool better;
    if (a.keeps != b.keeps)
      better = a.keeps;
    else if (!a.keeps)
      better = a.within - a.merged > b.within - b.merged;
    else if (a.rows_per_beat != b.rows_per_beat)
      better = a.rows_per_beat < b.rows_per_beat;
    else if (a.within != b.within)
      better = a.within > b.within;
    else if (a.merged != b.merged)
      better = a.merged < b.merged;
    else
      better = a.furthest_ms < b.furthest_ms;
    if (better) best = &t;
  }
  return best->fit;
}

// The grid the options give; for a notated song the exact one, or the one
// with the fewest onsets off it, the coarser where grids tie; for a MIDI
// file the one that keeps the music.
grid_fit best_grid(const song_data& song, const import_options& options, int shift) {
  if (song.origin == song_origin::midi_file) return played_grid(song, options, shift);
  if (options.rows_per_beat == 0)
    if (const int exact = exact_grid(song, options)) return grid_fit{exact, 0, 0.0, 0, 0.0};
  grid_fit grids[candidate_count];
  std::size_t count = 0;
  if (options.rows_per_beat > 0)
    grids[count++] = grid_fit{options.rows_per_beat, 0, 0.0, 0, 0.0};
  else
    for (const int r : candidates) grids[count++] = grid_fit{r, 0, 0.0, 0, 0.0};
  fit_grids(song, options, grids, count);
  grid_fit best = grids[0];
  for (std::size_t g = 1; g < count; ++g)
    if (grids[g].off < best.off) best = grids[g];
  return best;
}

// The shift that puts the most onsets within the range; where shifts tie, a
// whole number of octaves wins (the key is kept), then the smaller shift,
// then the upward one.
int best_shift(const song_data& song, const import_options& options, std::size_t* chosen) {
  long by_key[128] = {};
  chosen_notes notes = notes_of(song, options, 1);
  const song_note* n;
  std::uint64_t onset;
  *chosen = 0;
  while (next_note(&notes, &n, &onset)) {
    ++by_key[n->key];
    ++*chosen;
  }
  int best = 0;
  long best_count = -1;
  bool best_octaves = false;
  for (int size = 0; size <= 127; ++size) {
    for (const int shift : {size, -size}) {
      long count = 0;
      for (int key = 0; key < 128; ++key)
        if (key + shift >= lowest_key && key + shift <= highest_key) count += by_key[key];
      const bool octaves = shift % 12 == 0;
      if (count > best_count || (count == best_count && octaves && !best_octaves)) {
        best_count = count;
        best = shift;
        best_octaves = octaves;
      }
      if (size == 0) break;
    }
  }
  return best;
}

// A tempo in beats a minute, as a score's remark gives it: three decimals,
// or as many more as it takes for the quarter note's microseconds to come
// back (to the nearest) as vok midi reads them, without trailing zeros.
std::string bpm_text(double microseconds) {
  const long wanted = std::lround(microseconds);
  char text[40];
  for (int decimals = 3; decimals <= 9; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, 60000000.0 / microseconds);
    if (std::lround(60000000.0 / std::strtod(text, nullptr)) == wanted) break;
  }
  std::string bpm = text;
  while (bpm.back() == '0') bpm.pop_back();
  if (bpm.back() == '.') bpm.pop_back();
  return bpm;
}

// The tempo of each row in turn, from the file's tempo map: a row that a
// tempo change falls inside lasts as long as the map makes its ticks.
struct row_tempo {
  const song_data* song;
  grid place;
  std::size_t next = 0;
  double microseconds = 500000;  // a quarter note's, where the row starts
};

row_tempo tempo_of_rows(const song_data& song, const grid& place) {
  row_tempo t{&song, place};
  // Before tick 0 the file's first tempo holds.
  while (t.next < song.tempos.size() && song.tempos[t.next].tick == 0)
    t.microseconds = song.tempos[t.next++].microseconds;
  return t;
}

// A quarter note's microseconds at the pace of row |row|, the next in turn.
double tempo_of_row(row_tempo* t, long long row) {
  const auto d = t->song->division;
  const auto doubled_rows = static_cast<std::int64_t>(2) * t->place.rows_per_beat;
  const std::int64_t from = doubled_tick_of(row, t->place, d);
  const std::int64_t to = from + 2 * static_cast<std::int64_t>(d);
  const std::vector<song_tempo>& tempos = t->song->tempos;
  // A tempo change later than any row (beyond 2^48 ticks) is never reached.
  const auto at = [&](std::size_t i) {
    return tempos[i].tick >> 48 ? INT64_MAX
                                : static_cast<std::int64_t>(tempos[i].tick) * doubled_rows;
  };
  while (t->next < tempos.size() && at(t->next) <= from)
    t->microseconds = tempos[t->next++].microseconds;
  if (t->next == tempos.size() || at(t->next) >= to) return t->microseconds;
  // Each stretch of the row at its own tempo, in parts of the row.
  double sum = 0;
  std::int64_t here = from;
  while (t->next < tempos.size() && at(t->next) < to) {
    sum += static_cast<double>(at(t->next) - here) * t->microseconds;
    here = at(t->next);
    t->microseconds = tempos[t->next++].microseconds;
  }
  sum += static_cast<double>(to - here) * t->microseconds;
  return sum / static_cast<double>(to - from);
}

// Text of the file as UTF-8: kept where it is UTF-8 already, else read as
// Latin-1, which is what older programs wrote.
std::string as_utf8(const std::string& text) {
  if (is_utf8(text)) return text;
  std::string out;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// |text| on one line of at most |size| bytes, never cut inside a character.
std::string one_line(std::string text, std::size_t size) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n' || c == '\0') c = ' ';
  if (text.size() > size) {
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    text.resize(size);
  }
  return text;
}

// The song's own name: a notated song's title; a MIDI file's sequence name
// (the name of the only track, or of a first track that holds no notes);
// else the file's name.
std::string header_of(const song_data& song, const char* name) {
  std::string header = song.title;
  if (song.origin == song_origin::midi_file &&
      (song.tracks.size() == 1 || (!song.tracks.empty() && song.tracks[0].notes == 0)))
    header = as_utf8(song.tracks[0].name);
  if (header.empty()) {
    const char* base = name;
    for (const char* p = name; *p; ++p)
      if (*p == '/' || *p == '\\') base = p + 1;
    header = base;
    const std::size_t dot = header.rfind('.');
    if (dot != std::string::npos && dot > 0) header.resize(dot);
  }
  return one_line(header, static_cast<std::size_t>(line_size - 1));
}

// The bars' first rows, from the time signatures (4/4 until the first).
struct bar_counter {
  const song_data* song;
  grid place;
  std::size_t next_signature = 0;
  std::uint64_t start = 0;  // tick of the bar to come
  std::uint64_t length;     // its ticks
  long number = 1;
  std::size_t next_bar = 0;  // of the song's own bars
};

void apply_signatures(bar_counter* b) {
  const auto& signatures = b->song->signatures;
  while (b->next_signature < signatures.size() && signatures[b->next_signature].tick <= b->start) {
    const song_time_signature& s = signatures[b->next_signature++];
    b->length = static_cast<std::uint64_t>(s.numerator) *
                static_cast<std::uint64_t>(b->song->division) * 4 /
                static_cast<std::uint64_t>(s.denominator);
    if (b->length == 0) b->length = 1;
  }
}

// The number of the bar that starts on |row|, or -1.
long bar_on_row(bar_counter* b, long long row) {
  long found = -1;
  const std::vector<song_bar>& bars = b->song->bars;
  if (!bars.empty()) {  // numbered by the score; the first of those on one row
    while (b->next_bar < bars.size() &&
           row_of(bars[b->next_bar].tick, b->place, b->song->division) <= row) {
      const song_bar& bar = bars[b->next_bar++];
      if (found < 0 && row_of(bar.tick, b->place, b->song->division) == row) found = bar.number;
    }
    return found;
  }
  for (;;) {
    const long long bar_row = row_of(b->start, b->place, b->song->division);
    if (bar_row > row) return found;
    if (bar_row == row && found < 0) found = b->number;
    // The next bar: after this one's length, or at a new time signature.
    std::uint64_t next = b->start + b->length;
    const auto& signatures = b->song->signatures;
    if (b->next_signature < signatures.size() && signatures[b->next_signature].tick > b->start &&
        signatures[b->next_signature].tick < next)
      next = signatures[b->next_signature].tick;
    b->start = next;
    ++b->number;
    apply_signatures(b);
  }
}

}  // namespace

namespace {

// Where a chosen note goes: its place among the 30 notes, or -1 when it is
// dropped; |folded| tells whether it was moved by octaves.
int place_of(const song_note& n, int shift, bool fold, bool* folded) {
  int key = n.key + shift;
  *folded = false;
  if (key >= lowest_key && key <= highest_key) return key - lowest_key;
  if (!fold) return -1;
  while (key < lowest_key) key += 12;
  while (key > highest_key) key -= 12;
  *folded = true;
  return key - lowest_key;
}

}  // namespace

std::string repeat_summary(const import_summary& s, const strip_profile& profile) {
  if (s.repeats_moved == 0 && s.repeats_dropped == 0) return "";
  const long all = s.repeats_moved + s.repeats_dropped;
  std::string words =
      std::to_string(all) + (all == 1 ? " note" : " notes") + " struck again too soon: ";
  if (s.repeats_moved > 0) words += std::to_string(s.repeats_moved) + " moved a row later";
  if (s.repeats_moved > 0 && s.repeats_dropped > 0) words += ", ";
  if (s.repeats_dropped > 0) words += std::to_string(s.repeats_dropped) + " dropped";
  char need[64];
  std::snprintf(need, sizeof need, " (the comb needs %g mm)", profile.repeat);
  return words + need;
}

bool keeps_music(long within, long merged, std::size_t notes) {
  return static_cast<double>(within) >= 0.9 * static_cast<double>(notes) &&
         static_cast<double>(merged) <= 0.02 * static_cast<double>(notes);
}

std::string summary_words(const import_summary& s) {
  char words[200];
  std::snprintf(
      words, sizeof words,
      "%zu note%s read, shift %+d, %ld folded, %ld dropped, %d row%s per beat, %lld row%s", s.notes,
      s.notes == 1 ? "" : "s", s.shift, s.folded, s.dropped, s.rows_per_beat,
      s.rows_per_beat == 1 ? "" : "s", s.rows, s.rows == 1 ? "" : "s");
  return words;
}

bool write_imported_score(const song_data& song, const char* name, const import_options& options,
                          std::FILE* out, import_summary* summary, problem* why) {
  std::size_t count = 0;
  const int chosen_shift = best_shift(song, options, &count);
  const int shift = options.shift_auto ? chosen_shift : options.shift;
  // A song that lasts longer than the most rows, at a row a beat, is refused
  // before any grid is tried: no grid has fewer rows, and the ticks tried
  // stay small enough to count in.
  const std::string too_long =
      "the score would have more than " + std::to_string(options.max_rows) +
      (options.max_rows == 1 ? " row" : " rows") + " (--max-rows raises the limit)";
  {
    chosen_notes notes = notes_of(song, options, 1);
    const song_note* n;
    std::uint64_t start;
    while (next_note(&notes, &n, &start))
      if (n->end() / static_cast<std::uint64_t>(song.division) >
          static_cast<std::uint64_t>(options.max_rows)) {
        why->message = too_long;
        return false;
      }
  }
  const grid_fit fit = best_grid(song, options, shift);
  const int rows_per_beat = fit.rows_per_beat;
  const int division = song.division;
  const grid place = grid_from(rows_per_beat, fit.phase, division);

  // A first pass: what is folded and dropped, and how many rows the score
  // takes, checked against the limit before anything is written.
  long folded = 0;
  long dropped = 0;
  long long rows = 0;
  {
    chosen_notes notes = notes_of(song, options, rows_per_beat);
    const song_note* n;
    std::uint64_t start;
    while (next_note(&notes, &n, &start)) {
      bool moved;
      if (place_of(*n, shift, options.fold, &moved) < 0) {
        ++dropped;
        continue;
      }
      if (moved) ++folded;
      // The score lasts until the last note has ended, so that it plays as long.
      rows =
          std::max({rows, row_of(start, place, division) + 1, row_of(n->end(), place, division)});
      if (rows > options.max_rows) {
        why->message = too_long;
        return false;
      }
    }
  }

  std::string header = header_of(song, name);
  if (header == "END" && rows > 0) header += ' ';  // END would end the score before its rows
  row_tempo tempos = tempo_of_rows(song, place);
  std::string tempo = bpm_text(tempo_of_row(&tempos, 0));
  std::fprintf(out, "%s\ttempo %s bpm, %d row%s per beat", header.c_str(), tempo.c_str(),
               rows_per_beat, rows_per_beat == 1 ? "" : "s");
  if (place.phase > 0)
    std::fprintf(out, ", from tick %llu", static_cast<unsigned long long>(place.phase));
  if (!song.composer.empty())
    std::fprintf(out, ", by %s", one_line(song.composer, composer_size).c_str());
  std::fputc('\n', out);

  // The rows, swept in order: the notes that start on each; in held mode the
  // notes still held, but for the row before a note strikes again, which
  // stays open so that a repeated note stays two notes; the bars and the
  // tempo changes.
  bar_counter bars{&song, place, 0, 0, static_cast<std::uint64_t>(division) * 4, 1};
  apply_signatures(&bars);
  long long held_to[note_count];
  std::fill(held_to, held_to + note_count, -1LL);
  // The comb's limit: each row is written one row late, so that a note
  // struck again too soon can move into the row after it when that is free.
  const long least = options.held ? 0 : least_rows_apart(options.profile, rows_per_beat);
  long long last_strike[note_count];
  std::fill(last_strike, last_strike + note_count, -1LL);
  std::uint32_t waiting = 0;  // the notes of the row before, not yet written
  std::string waiting_remark;
  long repeats_moved = 0;
  long dropped_repeats = 0;
  const auto settle = [&](long long row, std::uint32_t* next) {
    for (int k = 0; k < note_count; ++k) {
      if (!(waiting & (1u << k))) continue;
      if (last_strike[k] >= 0 && row - last_strike[k] < least) {
        waiting &= ~(1u << k);
        if (next && !(*next & (1u << k)) && row + 1 - last_strike[k] >= least) {
          *next |= 1u << k;
          ++repeats_moved;
        } else {
          ++dropped_repeats;
        }
        continue;
      }
      last_strike[k] = row;
    }
    char line[note_count * 3 + 1];
    line[write_note_names(waiting, line)] = '\0';
    if (!waiting_remark.empty())
      std::fprintf(out, "%s\t%s\n", line, waiting_remark.c_str());
    else
      std::fprintf(out, "%s\n", line);
  };
  chosen_notes notes = notes_of(song, options, rows_per_beat);
  const song_note* pending = nullptr;  // the next chosen note, read ahead
  std::uint64_t pending_start = 0;
  bool more = next_note(&notes, &pending, &pending_start);
  for (long long row = 0; row < rows; ++row) {
    bool strikes[note_count] = {};
    long long reaches[note_count];
    std::fill(reaches, reaches + note_count, -1LL);
    while (more && row_of(pending_start, place, division) == row) {
      bool moved;
      const int k = place_of(*pending, shift, options.fold, &moved);
      if (k >= 0) {
        strikes[k] = true;
        reaches[k] = std::max(reaches[k], row_of(pending->end(), place, division) - 1);
      }
      more = next_note(&notes, &pending, &pending_start);
    }
    bool strikes_next[note_count] = {};
    if (options.held) {
      chosen_notes ahead = notes;
      const song_note* n = pending;
      std::uint64_t start = pending_start;
      for (bool going = more; going && row_of(start, place, division) == row + 1;
           going = next_note(&ahead, &n, &start)) {
        bool moved;
        const int k = place_of(*n, shift, options.fold, &moved);
        if (k >= 0) strikes_next[k] = true;
      }
    }
    std::uint32_t sounding = 0;
    for (int k = 0; k < note_count; ++k) {
      if (strikes[k]) held_to[k] = options.held ? std::max(row, reaches[k]) : row;
      const bool sounds = strikes[k] || (held_to[k] >= row && !strikes_next[k]);
      if (sounds) sounding |= 1u << k;
    }
    std::string remark;
    const long bar = bar_on_row(&bars, row);
    if (bar >= 0) remark = "bar " + std::to_string(bar);
    if (row > 0) {
      const std::string now = bpm_text(tempo_of_row(&tempos, row));
      if (now != tempo) remark += (remark.empty() ? "tempo " : ", tempo ") + now + " bpm";
      tempo = now;
    }
    if (row > 0) settle(row - 1, &sounding);
    waiting = sounding;
    waiting_remark = remark;
  }
  if (rows > 0) settle(rows - 1, nullptr);
  std::fputs("END\n", out);
  *summary =
      import_summary{count, shift, folded, dropped, rows_per_beat, rows, fit, shift % 12 == 0};
  summary->repeats_moved = repeats_moved;
  summary->repeats_dropped = dropped_repeats;
  return true;
}

std::string song_list(const song_data& song, const musicxml_facts* facts) {
  // The notes, lowest and highest of each part's voices, in one pass.
  struct voice_notes {
    long count = 0;
    int lowest = 127;
    int highest = 0;
  };
  const bool notated = song.origin == song_origin::notated_score;
  std::vector<voice_notes> voices(notated ? song.tracks.size() * 16 : 0);
  if (notated)
    for (const song_note& n : song.notes) {
      if (n.track < 1 || n.track > song.tracks.size() || n.channel < 1 || n.channel > 16) continue;
      voice_notes& v = voices[(n.track - 1) * std::size_t{16} + (n.channel - 1)];
      ++v.count;
      v.lowest = std::min<int>(v.lowest, n.key);
      v.highest = std::max<int>(v.highest, n.key);
    }
  std::string list;
  for (std::size_t i = 0; i < song.tracks.size(); ++i) {
    const song_track& t = song.tracks[i];
    if (notated) {
      // Each part with its voices, their notes and ranges.
      list += "part " + std::to_string(i + 1) + ": \"" + shown(t.name) + "\" (" +
              shown(facts ? facts->parts[i].id : std::string()) + "), " + std::to_string(t.notes) +
              (t.notes == 1 ? " note\n" : " notes\n");
      for (int voice = 1; voice <= 16; ++voice) {
        if ((t.channels & (1u << (voice - 1))) == 0) continue;
        const voice_notes& v = voices[i * 16 + static_cast<std::size_t>(voice - 1)];
        list += "  voice " + std::to_string(voice) + ": " + std::to_string(v.count) +
                (v.count == 1 ? " note" : " notes") + ", lowest " + key_name(v.lowest) +
                ", highest " + key_name(v.highest) + "\n";
      }
      continue;
    }
    const std::string channels = numbers_of(t.channels);
    list += "track " + std::to_string(i + 1) + ": \"" + shown(as_utf8(t.name)) + "\", channels " +
            (channels.empty() ? "none" : channels) + ", " + std::to_string(t.notes) +
            (t.notes == 1 ? " note" : " notes");
    if (t.notes > 0) list += ", lowest " + key_name(t.lowest) + ", highest " + key_name(t.highest);
    list += "\n";
  }
  return list;
}

std::string missing_choice(const song_data& song, const import_options& options) {
  const std::string track_word = ::track_word(song.origin);
  const std::string channel_word = ::channel_word(song.origin);
  const std::string on = song.origin == song_origin::notated_score ? "in" : "on";
  std::string why;
  for (const int track : options.tracks)
    if (track < 1 || static_cast<std::size_t>(track) > song.tracks.size()) {
      why += "has no " + track_word;
      why += " " + std::to_string(track);
      if (song.tracks.empty()) return why + ": it has none";
      why += ": its ";
      if (song.tracks.size() == 1) {
        why += "only " + track_word;
        return why + " is 1 (--list shows it)";
      }
      why += track_word;
      why += "s are 1 to " + std::to_string(song.tracks.size());
      return why + " (--list shows them)";
    }
  unsigned with_notes = 0;
  for (std::size_t i = 0; i < song.tracks.size(); ++i)
    if (chosen(options.tracks, static_cast<int>(i + 1))) with_notes |= song.tracks[i].channels;
  for (const int channel : options.channels)
    if ((with_notes & (1u << (channel - 1))) == 0) {
      const std::string there = numbers_of(with_notes);
      why += "has no notes " + on;
      why += " " + channel_word;
      why += " " + std::to_string(channel);
      if (!options.tracks.empty())
        why += " in the " + track_word + (options.tracks.size() == 1 ? "" : "s") + " chosen";
      if (there.empty()) return why + ": it has no notes at all (--list shows them)";
      why += ": it has notes " + on;
      why += " " + channel_word;
      why += (there.find(',') == std::string::npos ? " " : "s ") + there;
      return why + " (--list shows them)";
    }
  return "";
}
