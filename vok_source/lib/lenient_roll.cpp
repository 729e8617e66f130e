#include "lenient_roll.h"

#include <cstring>
#include <memory>

#include "conversion.h"
#include "roll_output.h"
#include "transpose.h"

long write_lenient_roll(std::FILE* score, std::FILE* roll, std::vector<long>* faulty) {
  // On the heap: each holds a block of the file.
  const auto source = std::make_unique<source_reader>();
  const auto writer = std::make_unique<roll_writer>();
  start_reading(source.get(), score);
  start_writing(writer.get(), roll);
  // Two bytes past the line, so that a token is always copied whole.
  char line[line_size + 2] = {};
  char row[row_length];
  write_tag_line(writer.get());
  getline(source.get(), line);
  start_row(row);
  write_header_line(writer.get(), line);
  write_row(writer.get(), row);
  long rows = 0;
  int amount = 0;
  while (!is_end_line(line) && getline(source.get(), line) && !is_end_line(line)) {
    if (is_transpose_line(line)) {
      const int next = read_transpose_amount(line, amount);
      if (is_valid_transpose(next)) amount = next;
      continue;
    }
    start_row(row);
    bool known = true;
    for (const char* at = line; *at != '\0'; at += token_length) {
      char token[token_length + 1] = {};
      std::memcpy(token, at, token_length);  // a shorter token brings the terminator
      doTranspose(token, amount);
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
