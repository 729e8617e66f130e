#include "diagnostics.h"

#include <cstdio>

namespace {

void print_plain(void* /*context*/, const problem& p) {
  const char* const word = severity_word(p.kind);
  if (p.line == 0)
    std::fprintf(stderr, "%s: %s: %s\n", p.file, word, p.message.c_str());
  else if (p.column == 0)
    std::fprintf(stderr, "%s:%ld: %s: %s\n", p.file, p.line, word, p.message.c_str());
  else
    std::fprintf(stderr, "%s:%ld:%ld: %s: %s\n", p.file, p.line, p.column, word, p.message.c_str());
}

}  // namespace

const char* severity_word(severity kind) {
  return kind == severity::error ? "error" : kind == severity::warning ? "warning" : "note";
}

problem_sink plain_sink() { return problem_sink{print_plain, nullptr}; }

void report(diagnostics* counts, const problem_sink& sink, const problem& p) {
  if (p.kind == severity::error) ++counts->errors;
  if (p.kind == severity::warning) ++counts->warnings;
  sink.take(sink.context, p);
}

void report(diagnostics* counts, const char* file, long line, long column, severity kind,
            const std::string& text) {
  problem p;
  p.file = file;
  p.line = line;
  p.column = column;
  p.end_column = column;
  p.kind = kind;
  p.message = text;
  report(counts, plain_sink(), p);
}

std::string quoted(const char* bytes, std::size_t length) {
  std::string text = "'";
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
      text += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text + "'";
}
