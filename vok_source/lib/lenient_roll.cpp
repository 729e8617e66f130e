#include "lenient_roll.h"

#include <cstring>
#include <memory>

#include "roll_output.h"
#include "score_walker.h"
#include "transpose.h"

long write_lenient_roll(std::FILE* score, std::FILE* roll, std::vector<long>* faulty) {
  // On the heap: each holds a block of the file.
  const std::unique_ptr<score_walker> w(new score_walker);  // not zeroed: it holds a block
  const auto writer = std::make_unique<roll_writer>();
  start_walk(w.get(), score);
  start_writing(writer.get(), roll);
  char row[row_length];
  write_tag_line(writer.get());
  walked_line l;
  const bool header = walk_line(w.get(), &l);
  start_row(row);
  write_header_line(writer.get(), header ? l.text : "");
  write_row(writer.get(), row);
  long rows = 0;
  while (walk_line(w.get(), &l) && l.kind != walked_kind::end && l.kind != walked_kind::after_end) {
    // A TRANSPOSE out of range is passed over: the walk keeps the amount.
    if (l.kind != walked_kind::notes) continue;
    start_row(row);
    bool known = true;
    for (const char* at = l.text; *at != '\0'; at += token_length) {
      char token[token_length + 1] = {};
      std::memcpy(token, at, token_length);  // a shorter token brings the terminator
      doTranspose(token, l.amount);
      if (!apply_token(row, token)) known = false;
      if (std::strlen(at) < static_cast<std::size_t>(token_length)) break;
    }
    write_row(writer.get(), row);
    ++rows;
    if (!known) faulty->push_back(rows);
  }
  write_end_line(writer.get());
  flush_roll(writer.get());
  return rows;
}
