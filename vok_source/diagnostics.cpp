#include "diagnostics.h"

#include <cstdio>

void report(diagnostics* counts, const char* file, long line, long column, severity kind,
            const std::string& text) {
  const char* const word = kind == severity::error     ? "error"
                           : kind == severity::warning ? "warning"
                                                       : "note";
  if (kind == severity::error) ++counts->errors;
  if (kind == severity::warning) ++counts->warnings;
  if (line == 0)
    std::fprintf(stderr, "%s: %s: %s\n", file, word, text.c_str());
  else if (column == 0)
    std::fprintf(stderr, "%s:%ld: %s: %s\n", file, line, word, text.c_str());
  else
    std::fprintf(stderr, "%s:%ld:%ld: %s: %s\n", file, line, column, word, text.c_str());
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
