// Messages in the form editors and compilers use: FILE:LINE:COLUMN: KIND: TEXT
// on standard error, and the counts of what was said.
#ifndef VOK_DIAGNOSTICS_H
#define VOK_DIAGNOSTICS_H

#include <string>

enum class severity { error, warning, note };

struct diagnostics {
  long errors = 0;
  long warnings = 0;
};

// Prints "FILE:LINE:COLUMN: error: TEXT" (no COLUMN when |column| is 0, no
// LINE either when |line| is 0) and counts it.
void report(diagnostics* counts, const char* file, long line, long column, severity kind,
            const std::string& text);

// |bytes| between single quotes, each byte that is not printable ASCII as
// \xNN, so that blanks and control characters show.
std::string quoted(const char* bytes, std::size_t length);

#endif  // VOK_DIAGNOSTICS_H
