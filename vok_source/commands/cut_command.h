// vok cut: the command, which reads a roll or a score by name and writes the
// drawing for a cutter beside it (NAME.cut.svg) or where -o says.
#ifndef VOK_CUT_COMMAND_H
#define VOK_CUT_COMMAND_H

#include <string>

#include "strip_cut.h"

struct cut_command_options {
  cut_options cut;
  int rows_per_beat = 0;  // 0: the score's, else 1
  std::string output;     // NAME.cut.svg beside the input when empty
  bool force = false;     // replace an existing file
  bool quiet = false;
};

// Writes the drawing of the roll or score |name|; a damaged roll, a score
// with errors, or a roll with a piece that has no place to end is refused
// and nothing is written. Returns the exit status.
int cut_roll(const std::string& name, const cut_command_options& options);

#endif  // VOK_CUT_COMMAND_H
