/*
 * Gathers tempos, bars and rows per beat from a score's remarks, the text after the first tab of a
 * line. The first line gives the starting values; after it each line up to END counts as a row,
 * except transpose lines.
 */
#include "score_timing.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "transpose.h"

namespace {

// The number after |word| in |text| ("tempo 120.5"), or 0.
double number_after(const std::string& text, const char* word) {
  const std::size_t at = text.find(word);
  if (at == std::string::npos) return 0;
  const char* start = text.c_str() + at + std::strlen(word);
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  // strtod() leaves |end| at |start| when it finds no number; the 0 then fails the range tests of
  // both values.
  return end == start ? 0 : value;
}

bool good_bpm(double bpm) { return bpm >= 4 && bpm <= 1000; }

}  // namespace

timing timing_of_score(std::FILE* score) {
  timing t;
  t.tempos.push_back(tempo_change{0, 100});
  std::string line;
  long number = 0;  // lines read
  long row = 0;
  bool more = true;
  while (more) {
    line.clear();
    int c;
    while ((c = std::getc(score)) != EOF && c != '\n') line += static_cast<char>(c);
    more = c != EOF;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    const std::string remark = tab == std::string::npos ? "" : line.substr(tab + 1);
    const double bpm = number_after(remark, "tempo ");
    if (number++ == 0) {
      const double rows = number_after(remark, "bpm, ");
      if (good_bpm(bpm)) {
        t.tempos[0].bpm = bpm;
        t.stated = true;
      }
      // A fraction is dropped: 4.5 gives 4.
      if (rows >= 1 && rows <= 64) t.rows_per_beat = static_cast<int>(rows);
      continue;
    }
    if (line == "END") break;
    if (is_transpose_line(line.c_str())) continue;
    const std::size_t bar_word = remark.find("bar ");
    // Only a separate word counts, so "crossbar 3" starts no bar.
    if (bar_word != std::string::npos && (bar_word == 0 || remark[bar_word - 1] == ' ')) {
      const long bar = std::strtol(remark.c_str() + bar_word + 4, nullptr, 10);
      if (bar > 0) t.bars.push_back(bar_start{row, bar});
    }
    if (good_bpm(bpm)) {
      // A tempo on row 0 replaces the header's, so that no two changes share a row.
      if (t.tempos.back().row == row) t.tempos.pop_back();
      t.tempos.push_back(tempo_change{row, bpm});
    }
    ++row;
  }
  std::rewind(score);
  return t;
}
