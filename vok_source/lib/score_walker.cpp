#include "score_walker.h"

#include <cstring>

#include "transpose.h"

namespace {

void start(score_walker* w) {
  w->reader.remark = w->remark;
  w->ended = false;
  w->rows = 0;
  w->amount = 0;
  w->lines = 0;
  // Zeros past the text, so that a token is always copied whole.
  std::memset(w->text, 0, sizeof w->text);
}

}  // namespace

void start_walk(score_walker* w, std::FILE* score) {
  start_reading(&w->reader, score);
  start(w);
}

void start_walk_bytes(score_walker* w, const char* bytes, std::size_t length) {
  start_reading_bytes(&w->reader, bytes, length);
  start(w);
}

bool walk_line(score_walker* w, walked_line* out) {
  source_reader* const reader = &w->reader;
  reader->remark_length = 0;
  // As the conversion: nothing read from a failed read on is used.
  if (!getline(reader, w->text) || reader->failed) return false;
  out->line = reader->info.line;
  out->column = reader->info.column;
  out->row = -1;
  out->bad_transpose = false;
  out->text = w->text;
  out->remark = w->remark;
  out->remark_length = reader->remark_length;
  // The CR of a CR LF ends no remark's words.
  if (out->remark_length > 0 && w->remark[out->remark_length - 1] == '\r' &&
      reader->line_number > out->line)
    --out->remark_length;
  if (w->lines++ == 0) {
    out->kind = walked_kind::header;
    w->ended = is_end_line(w->text);
  } else if (w->ended) {
    out->kind = walked_kind::after_end;
  } else if (is_end_line(w->text)) {
    out->kind = walked_kind::end;
    w->ended = true;
  } else if (is_transpose_line(w->text)) {
    out->kind = walked_kind::transpose;
    const int next = read_transpose_amount(w->text, w->amount);
    if (is_valid_transpose(next))
      w->amount = next;
    else
      out->bad_transpose = true;
  } else {
    out->kind = walked_kind::notes;
    out->row = w->rows++;
  }
  out->amount = w->amount;
  return true;
}
