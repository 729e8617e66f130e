// vok svg: the command, which reads a roll by name and writes its picture
// beside it or where -o says.
#ifndef VOK_SVG_COMMAND_H
#define VOK_SVG_COMMAND_H

#include <string>

#include "row_range.h"

// Writes the SVG picture of the roll |name|, the rows in |range|, to
// |output| ("-" for standard output; beside the roll as NAME.svg when
// empty), saying where unless |quiet|. Returns the exit status.
int draw_roll(const std::string& name, const std::string& output, const row_range& range,
              bool quiet);

#endif  // VOK_SVG_COMMAND_H
