#include "score_timing.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "conversion.h"
#include "transpose.h"

namespace {

// The number after |word| in |text| ("tempo 120.5"), or 0.
double number_after(const std::string& text, const char* word) {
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
  const double given = number_after(remark, "bpm, ");
  return given >= 1 && given <= 64 ? static_cast<int>(given) : rows;
}

// The remark of |line|: what follows its first tab.
std::string remark_of(const std::string& line) {
  const std::size_t tab = line.find('\t');
  return tab == std::string::npos ? "" : line.substr(tab + 1);
}

}  // namespace

timing timing_of_score(std::FILE* score) {
  timing t;
  t.tempos.push_back(tempo_change{0, 100});
  std::string line;
  long number = 0;  // lines read
  long row = 0;
  bool more = true;
  while (more) {
    // A line as the conversion takes it: at most chunk_length characters,
    // up to and including a line feed, so that the rest of a longer line is
    // a row of its own and no line is held longer than that.
    line.clear();
    int c = EOF;
    for (int taken = 0; taken < chunk_length; ++taken) {
      c = std::getc(score);
      if (c == EOF || c == '\n') break;
      line += static_cast<char>(c);
    }
    more = c != EOF;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string remark = remark_of(line);
    const double bpm = number_after(remark, "tempo ");
    if (number++ == 0) {
      if (good_bpm(bpm)) {
        t.tempos[0].bpm = bpm;
        t.stated = true;
      }
      t.rows_per_beat = header_rows_per_beat(remark, t.rows_per_beat);
      continue;
    }
    if (line == "END") break;
    if (is_transpose_line(line.c_str())) continue;
    const std::size_t bar_word = remark.find("bar ");
    if (bar_word != std::string::npos && (bar_word == 0 || remark[bar_word - 1] == ' ')) {
      const long bar = std::strtol(remark.c_str() + bar_word + 4, nullptr, 10);
      if (bar > 0) t.bars.push_back(bar_start{row, bar});
    }
    if (good_bpm(bpm)) {
      if (t.tempos.back().row == row) t.tempos.pop_back();
      t.tempos.push_back(tempo_change{row, bpm});
    }
    ++row;
  }
  std::rewind(score);
  return t;
}

int rows_per_beat_of_score(std::FILE* score) {
  std::string line;
  int c;
  while ((c = std::getc(score)) != EOF && c != '\n') line += static_cast<char>(c);
  std::rewind(score);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return header_rows_per_beat(remark_of(line), timing().rows_per_beat);
}
