// How vok shows problems: plain FILE:LINE:COLUMN lines, the same with the
// source line and a caret under each (in colour where asked), or one JSON
// object a line for editors and CI.
#ifndef VOK_PROBLEM_OUTPUT_H
#define VOK_PROBLEM_OUTPUT_H

#include <cstdio>

#include "diagnostics.h"

struct text_style {
  bool show_source = false;  // the source line and a caret under each message
  bool colour = false;
};

// A sink that writes to standard error in |style| (kept by the caller).
problem_sink text_sink(const text_style* style);

// The sink that writes each problem on standard error as
// "FILE:LINE:COLUMN: error: TEXT" (no COLUMN when it is 0, no LINE either
// when that is 0): text_sink() in the plain style.
problem_sink plain_sink();

// A sink that writes one JSON object a line to standard output:
// {"file","line","column","end_column","severity","code","message","hint","fixes":[{"line",
// "column","end_column","replacement"}]}.
problem_sink json_sink();

#endif  // VOK_PROBLEM_OUTPUT_H
