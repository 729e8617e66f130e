// vok svg: the command, which reads a roll or a score by name and writes its
// picture beside it or where -o says.
#ifndef VOK_SVG_COMMAND_H
#define VOK_SVG_COMMAND_H

#include <string>

#include "row_range.h"

// Writes the SVG picture of the roll or score |name|, the rows in |range|,
// to |output| ("-" for standard output; beside the input as NAME.svg when
// empty), saying where unless |quiet|. An existing picture of vok's (or
// empty file) there is replaced; any other file only when |force|. A damaged
// roll or a score with errors gets none, and an existing file stays as it
// was. Returns the exit status.
int draw_roll(const std::string& name, const std::string& output, const row_range& range,
              bool force, bool quiet);

#endif  // VOK_SVG_COMMAND_H
