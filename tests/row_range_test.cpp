// What --rows reads.
#include "row_range.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

TEST(RowRange, WhatItReads) {
  // Rows count from 1, so 0:3 is refused, as is a range that runs backwards. An open end is given
  // as -1, and a single number is both first and last.
  const struct {
    const char* text;
    bool good;
    long first;
    long last;
  } cases[] = {{"2:5", true, 2, 5},  {"3:", true, 3, -1},  {":4", true, 1, 4},   {"7", true, 7, 7},
               {"5:2", false, 0, 0}, {"0:3", false, 0, 0}, {"a:b", false, 0, 0}, {"", false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    row_range range;
    EXPECT_EQ(parse_row_range(c.text, &range), c.good);
    // For refused texts the zeros are mere fillers.
    if (c.good) {
      EXPECT_EQ(range.first, c.first);
      EXPECT_EQ(range.last, c.last);
    }
  }
}

}  // namespace
