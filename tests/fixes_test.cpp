// A score's fixes made, from the end of each line.
#include "fixes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

TEST(Fixes, EditsMadeFromTheEndOfEachLine) {
  const struct {
    const char* what;
    std::string text;
    std::vector<edit> fixes;
    std::string fixed;
  } cases[] = {
      {"a letter and an insertion on one line",
       "T\nc2E-2\n",
       {{2, 1, 2, "C"}, {2, 2, 2, "-"}},
       "T\nC-2E-2\n"},
      {"blanks removed", "T\nC-2  E-2 \n", {{2, 4, 6, ""}, {2, 9, 10, ""}}, "T\nC-2E-2\n"},
      {"overlapping edits: the one further left is left out",
       "T\nabc\n",
       {{2, 1, 3, "x"}, {2, 2, 4, "y"}},
       "T\nay\n"},
      {"END added after a last line without a line end",
       "T\nC-2",
       {{0, 0, 0, "END"}},
       "T\nC-2\nEND\n"},
      {"END added in CR LF", "T\r\nC-2\r\n", {{0, 0, 0, "END"}}, "T\r\nC-2\r\nEND\r\n"},
      {"lone CR line ends", "T\rC-2\rEND\r", {{0, 0, 0, "lone CR"}}, "T\nC-2\nEND\n"},
      {"an edit past the line is left", "T\nC-2\n", {{2, 9, 10, "x"}}, "T\nC-2\n"},
  };
  // Working from the right keeps the columns still to come valid: in "C-2  E-2 " removing columns
  // 4 and 5 first would move the last blank from column 9 to 7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(apply_fixes(c.text, c.fixes), c.fixed);
  }
}

}  // namespace
