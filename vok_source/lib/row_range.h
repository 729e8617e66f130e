// The rows a command shows: --rows A:B, counted from 1, both ends included.
#ifndef VOK_ROW_RANGE_H
#define VOK_ROW_RANGE_H

#include <string>

struct row_range {
  long first = 1;
  long last = -1;  // -1: to the end
};

// Reads "A:B", "A:", ":B" or "A"; false for anything else, or B before A.
bool parse_row_range(const std::string& text, row_range* range);

inline bool in_range(const row_range& range, long row) {
  return row >= range.first && (range.last < 0 || row <= range.last);
}

#endif  // VOK_ROW_RANGE_H
