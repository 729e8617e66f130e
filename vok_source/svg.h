// vok svg: a picture of the roll as the strip itself.
#ifndef VOK_SVG_H
#define VOK_SVG_H

#include <string>

#include "row_range.h"

// Writes the SVG picture of the roll |name|, the rows in |range|, to
// |output| ("-" for standard output; beside the roll as NAME.svg when
// empty). Returns the exit status.
int draw_roll(const char* name, const std::string& output, const row_range& range);

#endif  // VOK_SVG_H
