// The lines of a score as the conversion reads them, one at a time: which is
// the header, a note line (and its row), a TRANSPOSE line (and the amount in
// force), the END line, or a line after it, with its place in the file and
// its remark. It reads through the conversion's own reader, getline(), so a
// line longer than the reader's chunk is the lines the conversion makes of
// it: the rest of a line past 998 characters is a line (and a row) of its
// own. Every part of vok that tells rows from lines asks it.
#ifndef VOK_SCORE_WALKER_H
#define VOK_SCORE_WALKER_H

#include <cstddef>
#include <cstdio>

#include "conversion.h"

enum class walked_kind { header, notes, transpose, end, after_end };

struct walked_line {
  walked_kind kind;
  long line;    // the physical line, from 1, where it starts
  long column;  // the byte column, from 1, of its first character there
  long row;     // its row, from 0, on a note line; -1 on any other
  // The TRANSPOSE amount in force once the line is read: the one its notes
  // sound at, and on a TRANSPOSE line the one it leaves (the amount before,
  // when the amount it sets is not one a TRANSPOSE line may set).
  int amount;
  bool bad_transpose;  // a TRANSPOSE line whose amount the conversion stops at
  const char* text;    // the text as the conversion takes it: at most 127 characters
  // What follows the first tab of the line's chunk, up to its line feed (a
  // CR before that line feed left out); remark_length 0 where there is none.
  const char* remark;
  std::size_t remark_length;
};

// A walk through one score, owned by its caller (a block of the file and a
// chunk: allocate it once, not on a small stack).
struct score_walker {
  source_reader reader;
  bool ended;  // the END line, or a header that reads END, has been passed
  long rows;   // note lines so far
  int amount;
  long lines;  // lines delivered so far
  char text[line_size + 2];
  char remark[chunk_length];
};

// Starts a walk from the current place of |score| (its start, for a score).
void start_walk(score_walker* w, std::FILE* score);

// Starts a walk through the |length| bytes at |bytes|, which stay in place
// while it goes on: the same lines as a file of those bytes gives.
void start_walk_bytes(score_walker* w, const char* bytes, std::size_t length);

// The next line of the walk into |*out|, whose pointers stay good until the
// next call. False at the end of the file or at a read error
// (w->reader.failed tells which); nothing after a read error is delivered.
bool walk_line(score_walker* w, walked_line* out);

#endif  // VOK_SCORE_WALKER_H
