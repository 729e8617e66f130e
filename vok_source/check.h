// vok check: every problem of a score, with its line and column, found by the
// same reading and the same rules as the conversion itself.
#ifndef VOK_CHECK_H
#define VOK_CHECK_H

#include <cstdio>

#include "diagnostics.h"

// What a check found, besides the messages it printed.
struct check_result {
  diagnostics counts;
  bool unreadable = false;    // a read error: the score could not be read whole
  long first_error_line = 0;  // the line of the first error, 0 without one
};

// Checks the score open as |score|, read from its start, and hands each
// problem (named |name|) to |sink|, in file order. It has an error exactly when vok_compiler fails
// on the same bytes, the first on the line where vok_compiler stops. Problems with one obvious
// correction carry it as their fix. With |fast| false every line is read
// by the plain path, which must find the very same problems.
check_result check_score(std::FILE* score, const char* name, const problem_sink& sink,
                         bool fast = true);

#endif  // VOK_CHECK_H
