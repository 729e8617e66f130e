// Fuzz target: arbitrary bytes as a score, walked line by line and held
// against the roll that convert() writes of them: the walk's rows before the
// line where the conversion stops (END, a TRANSPOSE out of range, an unknown
// token) are the rows of that roll, and that line is the one the conversion
// names. The lenient roll has a row for each of the walk's note lines before
// END, and is the conversion's very roll where it converts; the rows of the
// timing's tempos and bars are rows the walk has.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion.h"
#include "fuzz_files.h"
#include "lenient_roll.h"
#include "score_timing.h"
#include "score_walker.h"

namespace {
const std::string score_name = fuzz_file("walked.txt");
const std::string roll_name = fuzz_file("walked.vok");
const std::string lenient_name = fuzz_file("lenient.vok");

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// The rows of a roll file: its lines but the tag, the header, the empty row
// and, where it is finished, END.
long rows_of(const std::string& roll, bool finished) {
  const long lines = static_cast<long>(std::count(roll.begin(), roll.end(), '\n'));
  return lines - 3 - (finished ? 1 : 0);
}

std::FILE* open_or_stop(const std::string& name, const char* mode) {
  std::FILE* f = std::fopen(name.c_str(), mode);
  if (!f) std::abort();
  return f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_fuzz_file(score_name, data, size);
  static conversion c;
  std::FILE* score = open_or_stop(score_name, "rb");
  std::FILE* roll = open_or_stop(roll_name, "wb");
  const bool converted = convert(&c, score, roll);
  std::fclose(score);
  if (std::fclose(roll) != 0) std::abort();
  const std::string converted_roll = read_fuzz_file(roll_name);

  // The walk, and where the conversion would stop in it.
  static score_walker w;
  score = open_or_stop(score_name, "rb");
  start_walk(&w, score);
  walked_line l;
  long rows_before_stop = 0;
  long stop_line = 0;   // the physical line of the line that stops it, 0 for none
  long note_lines = 0;  // before END
  std::vector<long> line_of_row;
  std::vector<std::string> remark_of_row;
  bool stopped = false;
  bool had_header = false;
  while (walk_line(&w, &l)) {
    if (l.kind == walked_kind::header) {
      if (had_header || l.row != -1) fault("a second header, or a header with a row");
      had_header = true;
      if (is_end_line(l.text)) stopped = true;
      continue;
    }
    if ((l.kind == walked_kind::notes) != (l.row >= 0)) fault("a row on a line of another kind");
    if (!is_valid_transpose(l.amount) && l.amount != 0) fault("an amount out of range in force");
    if (l.remark_length > static_cast<std::size_t>(chunk_length)) fault("a remark past the chunk");
    if (l.kind == walked_kind::end || l.kind == walked_kind::after_end) {
      stopped = true;
      continue;
    }
    if (l.kind == walked_kind::notes) {
      if (l.row != note_lines) fault("rows out of order");
      ++note_lines;
      line_of_row.push_back(l.line);
      remark_of_row.emplace_back(l.remark, l.remark_length);
    }
    if (stopped) continue;
    if (l.bad_transpose) {
      stopped = true;
      stop_line = l.line;
      continue;
    }
    if (l.kind != walked_kind::notes) continue;
    char line[line_size + 2] = {};
    std::memcpy(line, l.text, std::strlen(l.text));
    char row[row_length];
    char written[token_length + 1];
    if (apply_note_line(line, l.amount, row, written) >= 0) {
      stopped = true;
      stop_line = l.line;
      continue;
    }
    rows_before_stop = l.row + 1;
  }
  if (w.reader.failed) std::abort();
  std::fclose(score);

  if (rows_of(converted_roll, converted) != rows_before_stop)
    fault("the walk's rows are not the conversion's");
  const problem_kind kind = c.problem.kind;
  if (converted != (kind == problem_kind::none)) std::abort();
  if (kind == problem_kind::unknown_token || kind == problem_kind::bad_transpose) {
    if (c.problem.line != stop_line) fault("the conversion stops on another line than the walk");
  } else if (stop_line != 0) {
    fault("the walk stops where the conversion goes on");
  }
  if (kind == problem_kind::no_end && stopped && stop_line == 0)
    fault("the walk ends where the conversion finds no END");

  // The lenient roll: a row for each note line before END.
  score = open_or_stop(score_name, "rb");
  roll = open_or_stop(lenient_name, "wb");
  std::vector<long> faulty;
  const long lenient_rows = write_lenient_roll(score, roll, &faulty);
  std::fclose(score);
  if (std::fclose(roll) != 0) std::abort();
  const std::string lenient_roll = read_fuzz_file(lenient_name);
  if (lenient_rows != note_lines || rows_of(lenient_roll, true) != note_lines)
    fault("the lenient roll's rows are not the walk's");
  if (converted && lenient_roll != converted_roll)
    fault("the lenient roll is not the conversion's");

  // The timing's rows are the walk's, a bar where a remark names one.
  score = open_or_stop(score_name, "rb");
  const timing t = timing_of_score(score);
  std::fclose(score);
  long last = -1;
  for (const tempo_change& tempo : t.tempos) {
    if (tempo.row <= last && tempo.row != 0) fault("tempos out of order");
    if (tempo.row != 0 && tempo.row >= note_lines) fault("a tempo on a row the walk has not");
    last = tempo.row;
  }
  for (const bar_start& bar : t.bars) {
    if (bar.row < 0 || bar.row >= note_lines) fault("a bar on a row the walk has not");
    if (remark_of_row[static_cast<std::size_t>(bar.row)].find("bar ") == std::string::npos)
      fault("a bar on a row whose remark names none");
  }
  return 0;
}
