/*
 * Splits the text at its first colon and reads each side as plain digits, an empty side taking its
 * default: 1 before the colon, -1 (no end) after it.
 */
#include "row_range.h"

namespace {

// A whole number of at most nine digits, or nothing (|fallback|).
bool parse_number(const std::string& text, long fallback, long* value) {
  if (text.empty()) {
    *value = fallback;
    return true;
  }
  // Nine digits reach 999999999 at most, which fits even a 32-bit long.
  if (text.size() > 9) return false;
  long n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = n;
  return true;
}

}  // namespace

bool parse_row_range(const std::string& text, row_range* range) {
  const std::size_t colon = text.find(':');
  long first;
  long last;
  if (colon == std::string::npos) {
    if (text.empty() || !parse_number(text, 1, &first)) return false;
    last = first;
  } else if (!parse_number(text.substr(0, colon), 1, &first) ||
             !parse_number(text.substr(colon + 1), -1, &last)) {
    return false;
  }
  if (first < 1 || (last >= 0 && last < first)) return false;
  range->first = first;
  range->last = last;
  return true;
}
