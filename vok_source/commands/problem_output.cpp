/*
 * Gives three sinks over two printers: text_sink() and plain_sink() share print_text(), which
 * writes to standard error, and json_sink() uses print_json(), which writes to standard output. A
 * sink pairs its printer with a context pointer, through which print_text() gets its style;
 * print_json() needs none.
 */
#include "problem_output.h"

#include <nlohmann/json.hpp>
#include <string>

#include "shown_text.h"

namespace {

void print_text(void* context, const problem& p) {
  const text_style& style = *static_cast<const text_style*>(context);
  const char* const word = severity_word(p.kind);
  const char* bold = style.colour ? "\033[1m" : "";
  const char* reset = style.colour ? "\033[0m" : "";
  const char* tint = !style.colour                 ? ""
                     : p.kind == severity::error   ? "\033[1;31m"
                     : p.kind == severity::warning ? "\033[1;35m"
                                                   : "\033[1;36m";
  std::string place = p.file;
  if (p.line > 0) place += ":" + std::to_string(p.line);
  if (p.line > 0 && p.column > 0) place += ":" + std::to_string(p.column);
  std::fprintf(stderr, "%s%s:%s %s%s:%s %s%s%s\n", bold, place.c_str(), reset, tint, word, reset,
               bold, p.message.c_str(), reset);
  // The source text starts at source_column, so a problem before it would have no place for its
  // caret.
  if (!style.show_source || p.line == 0 || p.column == 0 || p.column < p.source_column) return;
  // The line as it is, control characters shown, and the caret under the place.
  const std::string line = shown(p.source);
  std::string marks;
  // With source_column 1, column 5 and end_column 8 this is 4: four blanks, the caret, then two
  // tildes. A tab in the source is repeated as a tab among the blanks, and a place past the end of
  // the source still gets its caret.
  const long at = p.column - p.source_column;
  for (long i = 0; i < at; ++i)
    marks += i < static_cast<long>(p.source.size()) && p.source[static_cast<std::size_t>(i)] == '\t'
                 ? '\t'
                 : ' ';
  marks += '^';
  for (long i = 1; i < p.end_column - p.column; ++i) marks += '~';
  std::fprintf(stderr, "%s\n%s%s%s\n", line.c_str(), style.colour ? "\033[1;32m" : "",
               marks.c_str(), reset);
}

void print_json(void* /*context*/, const problem& p) {
  nlohmann::ordered_json fixes = nlohmann::ordered_json::array();
  for (const edit& e : p.fix)
    fixes.push_back({{"line", e.line},
                     {"column", e.column},
                     {"end_column", e.end_column},
                     {"replacement", e.text}});
  const nlohmann::ordered_json record = {
      {"file", p.file},
      {"line", p.line},
      {"column", p.column},
      {"end_column", p.end_column},
      {"severity", severity_word(p.kind)},
      {"code", p.code},
      {"message", p.message},
      {"hint", p.hint.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(p.hint)},
      {"fixes", fixes}};
  // An indent of -1 keeps the record on one line, and the replace handler puts a substitute
  // character for bytes that are not UTF-8, where the default one would throw.
  const std::string text =
      record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::fputs(text.c_str(), stdout);
}

}  // namespace

problem_sink text_sink(const text_style* style) {
  // The context is a plain void pointer, hence the cast; print_text() takes it back as const and
  // never writes to the style.
  return problem_sink{print_text, const_cast<text_style*>(style)};
}

problem_sink plain_sink() {
  // Static because the sink keeps only a pointer to the style, which must outlive this call.
  static const text_style plain;
  return text_sink(&plain);
}

problem_sink json_sink() { return problem_sink{print_json, nullptr}; }
