/*
 * Copies text for printing one character at a time, and tests whole strings for being UTF-8. Both
 * loops advance by the length that one shared sequence check returns, where 0 means malformed. The
 * printing side also gets 0 for C1 controls, which the test lets through.
 */
#include "shown_text.h"

#include <cstdio>

namespace {

void escape(std::string* out, unsigned char c) {
  // Backslash, x, two hex digits and the closing null fill the five bytes exactly.
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", c);
  *out += text;
}

// The length of the well-formed UTF-8 sequence at |s|, 0 when there is none.
std::size_t sequence_length(const std::string& s, std::size_t i, bool controls = false) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // C0 and C1 could only begin overlong forms, so like stray continuation bytes they give 0.
  const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
  for (std::size_t j = 1; j < n; ++j)
    if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return 0;
  const unsigned char d = static_cast<unsigned char>(s[i + 1]);
  if ((c == 0xE0 && d < 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90) ||
      (c == 0xED && d >= 0xA0))
    return 0;                                        // overlong, a surrogate, or beyond U+10FFFF
  if (!controls && c == 0xC2 && d < 0xA0) return 0;  // U+0080 to U+009F: the C1 controls
  return n;
}

}  // namespace

std::string shown(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c >= 0x80 ? sequence_length(text, i) : c >= 0x20 && c < 0x7F ? 1 : 0;
    if (n > 0) {
      out.append(text, i, n);
      i += n;
    } else {
      // Only one byte is consumed, so a broken sequence swallows nothing after it: E2 82 41 gives
      // \xE2\x82A.
      escape(&out, c);
      ++i;
    }
  }
  return out;
}

bool is_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = sequence_length(text, i, true);
    if (n == 0) return false;
    i += n;
  }
  return true;
}
