// Reading a roll file: it accepts exactly what vok_compiler writes (LF or CR LF
// line ends) and hands everything else to a sink as a problem of its line,
// one row at a time, so that any size of roll is read in the same memory.
#ifndef VOK_ROLL_READER_H
#define VOK_ROLL_READER_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "conversion.h"
#include "diagnostics.h"
#include "roll_output.h"

struct roll_reader {
  std::FILE* file;
  const char* name;
  problem_sink sink;  // where its problems go
  diagnostics counts;
  long line;      // of the line read last
  long rows;      // rows delivered, the empty row after the header not counted
  bool complete;  // the END line was read
  bool failed;    // the file could not be read to its end
  int stage;      // what comes next: tag, header, empty row, rows, after END
  bool header_is_end;
  char header[line_size];
};

// Starts reading the open |file|, named |name| in messages, its problems
// handed to |sink| (count_only for a second pass over the same file).
void start_roll(roll_reader* roll, std::FILE* file, const char* name, const problem_sink& sink);

// Reads up to the next row into |row| and returns true, or returns false at
// the end of the file. The header is in roll->header once the first row has
// been asked for. A damaged line is reported and skipped; after the end,
// roll->complete tells a finished roll from an unfinished one.
bool next_roll_row(roll_reader* roll, char row[row_length]);

// The number of holes in a row, and whether note k is punched in it.
int holes_of(const char row[row_length]);
inline bool has_note(const char row[row_length], int k) {
  return (row[note_character[k]] & note_bit[k]) != 0;
}

// The notes punched in a row, bit k for note k.
std::uint32_t notes_of_row(const char row[row_length]);

// What a first pass over a roll tells: its header, its rows and holes, its
// lowest and highest notes (-1 without holes), whether it is complete, and
// the errors it has (handed to a sink as they were found).
struct roll_summary {
  std::string header;
  long rows = 0;
  long holes = 0;
  int lowest = -1;
  int highest = -1;
  bool complete = false;
  long errors = 0;
};

// Reads the open |file| (named |name|) to its end, its problems handed to
// |sink|, and rewinds it.
roll_summary summarize_roll(std::FILE* file, const char* name, const problem_sink& sink);

#endif  // VOK_ROLL_READER_H
