/*
 * Names severities, counts and forwards problems, and makes raw bytes printable for messages.
 */
#include "diagnostics.h"

#include <cstdio>

const char* severity_word(severity kind) {
  return kind == severity::error ? "error" : kind == severity::warning ? "warning" : "note";
}

void report(diagnostics* counts, const problem_sink& sink, const problem& p) {
  // Notes pass to the sink uncounted; without a sink, errors and warnings still count.
  if (p.kind == severity::error) ++counts->errors;
  if (p.kind == severity::warning) ++counts->warnings;
  if (sink.take) sink.take(sink.context, p);
}

std::string quoted(const char* bytes, std::size_t length) {
  std::string text = "'";
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Quotes and backslashes are escaped too, so text cannot mimic the closing quote or an escape;
    // a tab gives \x09.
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
