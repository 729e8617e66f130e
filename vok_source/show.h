// vok show: a roll in the terminal, one line per row under a heading of note
// names, within 80 columns.
#ifndef VOK_SHOW_H
#define VOK_SHOW_H

#include <string>

#include "row_range.h"

// Prints the roll |name| (its summary line, the heading and the rows in
// |range|) on standard output. A damaged roll gets its errors on standard
// error, and what could be read is still shown. Returns the exit status.
int show_roll(const std::string& name, const row_range& range);

#endif  // VOK_SHOW_H
