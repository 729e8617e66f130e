/*
 * Writes the header, then turns each row of the roll, in order, into a line of note names, and
 * closes the score with END.
 */
#include "decompile.h"

#include <cstdio>

#include "note_names.h"
#include "roll_reader.h"

void write_score(std::FILE* file, const char* name, const roll_summary& summary, std::FILE* out) {
  std::fprintf(out, "%s\n", summary.header.c_str());
  roll_reader roll;
  start_roll(&roll, file, name, count_only);
  char row[row_length];
  // Three characters for each note, with room for the line feed.
  char line[note_count * 3 + 2];
  while (next_roll_row(&roll, row)) {
    int n = write_note_names(notes_of_row(row), line);
    line[n++] = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(n), out);
  }
  std::fputs("END\n", out);
}
