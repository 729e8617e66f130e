// Problems as data: each one a record with its place, its words and the fix
// that mends it, where there is one obvious fix. Whoever finds problems hands
// them to a sink; what a sink does with them (a line on standard error, the
// source line with a caret, JSON: problem_output) is the caller's choice.
#ifndef VOK_DIAGNOSTICS_H
#define VOK_DIAGNOSTICS_H

#include <string>
#include <vector>

enum class severity { error, warning, note };

// A replacement of the bytes from |column| up to |end_column| (from 1, end
// not included) of |line| with |text|. A line 0 names no line: the fix is
// for the whole file (|text| then says which: "lone CR").
struct edit {
  long line = 0;
  long column = 1;
  long end_column = 1;
  std::string text;
};

struct problem {
  const char* file = "";
  long line = 0;        // 0: the file as a whole
  long column = 0;      // 0: the line as a whole
  long end_column = 0;  // just past the text at fault; column when it names a place
  severity kind = severity::error;
  // The kind of problem, a short name that stays the same from one release
  // to the next whatever the words ("not-a-note", "no-end"; docs/guide.md lists them).
  const char* code = "";
  std::string message;    // the whole text, the hint included
  std::string hint;       // the advice in it, alone; empty when there is none
  std::vector<edit> fix;  // empty: no fix
  // The line's text as read, from |source_column| on, for a problem at a
  // place in it (column > 0); empty for one of a line as a whole.
  std::string source;
  long source_column = 1;
  long long byte = -1;  // in a binary file: the byte at fault, from 0 (-1: none)
};

struct diagnostics {
  long errors = 0;
  long warnings = 0;
};

// Where problems go. A sink whose |take| is null takes nothing: the
// problems are only counted.
struct problem_sink {
  void (*take)(void* context, const problem& p);
  void* context;
};
inline constexpr problem_sink count_only{nullptr, nullptr};

// Counts |p| and hands it to |sink|.
void report(diagnostics* counts, const problem_sink& sink, const problem& p);

// Why a file could not be read, in words with its place in front, as the
// readers of songs and archives say it: "line L, column C: WHAT" in a text
// file, "damaged at byte N: WHAT" in a binary one, else "WHAT".
std::string reading_words(const problem& p);

// A problem as one line of tab-separated fields, for the page: line, column,
// end column, byte, severity, message and reading_words(); tabs, line feeds
// and backslashes in the texts escaped as \t, \n and \\.
std::string problem_record(const problem& p);

// |text| as a field of such a record.
std::string record_field(const std::string& text);

// |bytes| between single quotes, each byte that is not printable ASCII as
// \xNN, so that blanks and control characters show.
std::string quoted(const char* bytes, std::size_t length);

// The word for a severity: "error", "warning" or "note".
const char* severity_word(severity kind);

#endif  // VOK_DIAGNOSTICS_H
