// vok show: a roll, or the roll of a score, in the terminal: a summary line,
// then a heading of note names and one line per row, 41 columns wide (a row
// number past 999999 takes more).
#ifndef VOK_SHOW_COMMAND_H
#define VOK_SHOW_COMMAND_H

#include <string>

#include "row_range.h"

// Prints the roll or score |name| (its summary line, the heading and the rows
// in |range|) on standard output. A damaged roll or a score with errors is
// not shown: its errors go to standard error, and nothing to standard
// output. Returns the exit status.
int show_roll(const std::string& name, const row_range& range);

#endif  // VOK_SHOW_COMMAND_H
