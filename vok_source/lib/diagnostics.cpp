/*
 * Counts problems and puts them in words. report() tallies errors and warnings, but not notes,
 * before it passes a problem on; the rest make sentences, tab-separated records and printable
 * quotes.
 */
#include "diagnostics.h"

#include <cstdio>

const char* severity_word(severity kind) {
  return kind == severity::error ? "error" : kind == severity::warning ? "warning" : "note";
}

void report(diagnostics* counts, const problem_sink& sink, const problem& p) {
  if (p.kind == severity::error) ++counts->errors;
  if (p.kind == severity::warning) ++counts->warnings;
  if (sink.take) sink.take(sink.context, p);
}

std::string reading_words(const problem& p) {
  if (p.line > 0 && p.column > 0)
    return "line " + std::to_string(p.line) + ", column " + std::to_string(p.column) + ": " +
           p.message;
  if (p.line > 0) return "line " + std::to_string(p.line) + ": " + p.message;
  if (p.byte >= 0) return "damaged at byte " + std::to_string(p.byte) + ": " + p.message;
  return p.message;
}

std::string record_field(const std::string& text) {
  std::string field;
  for (const char c : text) {
    if (c == '\\')
      field += "\\\\";
    else if (c == '\t')
      field += "\\t";
    else if (c == '\n')
      field += "\\n";
    else
      field += c;
  }
  return field;
}

std::string problem_record(const problem& p) {
  return std::to_string(p.line) + "\t" + std::to_string(p.column) + "\t" +
         std::to_string(p.end_column) + "\t" + std::to_string(p.byte) + "\t" +
         severity_word(p.kind) + "\t" + record_field(p.message) + "\t" +
         record_field(reading_words(p));
}

std::string quoted(const char* bytes, std::size_t length) {
  std::string text = "'";
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The quote and the backslash are escaped too, so that the closing quote and the escapes can't
    // be mistaken for bytes of the text: a tab gives \x09, a backslash \x5C.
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
