// The roll reader: LF and CR LF alike, and the damage it finds.
#include "roll_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

TEST(RollReader, LfAndCrLfAlikeAndDamageFound) {
  // The rows column counts what is delivered despite the damage: a short first row yields none,
  // while a missing END still yields the row before it.
  const struct {
    const char* what;
    std::string roll;
    long rows;
    long errors;
  } cases[] = {
      {"LF", "VOK,1.1\nT\n@@@@@\nA@@@@\n@@A@@\nEND\n", 2, 0},
      {"CR LF", "VOK,1.1\r\nT\r\n@@@@@\r\nA@@@@\r\n@@A@@\r\nEND\r\n", 2, 0},
      {"a row too short", "VOK,1.1\nT\n@@@@@\nA@@\nEND\n", 0, 1},
      {"no END", "VOK,1.1\nT\n@@@@@\nA@@@@\n", 1, 1},
      {"not a roll", "T\nC-2\nEND\n", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* file = stream_of(c.roll);
    roll_reader roll;
    start_roll(&roll, file, "r.vok", count_only);
    char row[row_length];
    long rows = 0;
    while (next_roll_row(&roll, row)) ++rows;
    EXPECT_EQ(rows, c.rows);
    // Read only after the loop has run out, since a missing END shows up only at the end of the
    // file.
    EXPECT_EQ(roll.counts.errors, c.errors);
    // The header is held to "T" only where no error is expected.
    EXPECT_EQ(std::string(roll.header), c.errors == 0 ? "T" : std::string(roll.header));
    std::fclose(file);
  }
}

}  // namespace
