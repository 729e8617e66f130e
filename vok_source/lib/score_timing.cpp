/*
 * Reads the timing that a score keeps in its remarks: tempo, rows per beat and bar starts. One
 * function walks the score to its end and builds a row-ordered list of tempo changes, while the
 * other two look at the first line alone for the rows per beat. The two that take a stream rewind
 * it before returning, so it can be read again from the top.
 */
#include "score_timing.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "score_walker.h"

namespace {

// The number after |word| in |text| ("tempo 120.5"), or 0.
double number_after(const std::string& text, const char* word) {
  // Zero also stands for a missing word or no digits after it, so callers must range-check the
  // result.
  const std::size_t at = text.find(word);
  if (at == std::string::npos) return 0;
  const char* start = text.c_str() + at + std::strlen(word);
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  return end == start ? 0 : value;
}

bool good_bpm(double bpm) { return bpm >= 4 && bpm <= 1000; }

// The rows a beat that the header's remark |remark| gives, else |rows|.
int header_rows_per_beat(const std::string& remark, int rows) {
  // "tempo 120 bpm, 4 rows per beat" gives 4; a fraction is cut, and anything outside 1 to 64
  // keeps |rows|.
  const double given = number_after(remark, "bpm, ");
  return given >= 1 && given <= 64 ? static_cast<int>(given) : rows;
}

}  // namespace

timing timing_of_score(std::FILE* score) {
  timing t;
  // This entry keeps the list from being empty, which back() below relies on.
  t.tempos.push_back(tempo_change{0, 100});
  const std::unique_ptr<score_walker> w(new score_walker);  // not zeroed: it holds a block
  start_walk(w.get(), score);
  walked_line l;
  while (walk_line(w.get(), &l)) {
    if (l.kind == walked_kind::end) break;
    const std::string remark(l.remark, l.remark_length);
    const double bpm = number_after(remark, "tempo ");
    if (l.kind == walked_kind::header) {
      if (good_bpm(bpm)) {
        t.tempos[0].bpm = bpm;
        t.stated = true;
      }
      t.rows_per_beat = header_rows_per_beat(remark, t.rows_per_beat);
      if (w->ended) break;
      continue;
    }
    if (l.kind != walked_kind::notes) continue;
    const long row = l.row;
    const std::size_t bar_word = remark.find("bar ");
    // The word must open the remark or follow a space, so "rebar 3" starts no bar.
    if (bar_word != std::string::npos && (bar_word == 0 || remark[bar_word - 1] == ' ')) {
      const long bar = std::strtol(remark.c_str() + bar_word + 4, nullptr, 10);
      if (bar > 0) t.bars.push_back(bar_start{row, bar});
    }
    if (good_bpm(bpm)) {
      // One tempo per row: a change on row 0 replaces the header's.
      if (t.tempos.back().row == row) t.tempos.pop_back();
      t.tempos.push_back(tempo_change{row, bpm});
    }
  }
  std::rewind(score);
  return t;
}

int rows_per_beat_of_score(std::FILE* score) {
  const std::unique_ptr<score_walker> w(new score_walker);  // not zeroed: it holds a block
  start_walk(w.get(), score);
  walked_line l;
  int rows = timing().rows_per_beat;
  if (walk_line(w.get(), &l))
    rows = header_rows_per_beat(std::string(l.remark, l.remark_length), rows);
  std::rewind(score);
  return rows;
}

int rows_per_beat_of_bytes(const char* bytes, std::size_t length) {
  const std::unique_ptr<score_walker> w(new score_walker);  // not zeroed: it holds a block
  start_walk_bytes(w.get(), bytes, length);
  walked_line l;
  int rows = timing().rows_per_beat;
  if (walk_line(w.get(), &l))
    rows = header_rows_per_beat(std::string(l.remark, l.remark_length), rows);
  return rows;
}
