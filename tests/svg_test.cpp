// The picture: its title escaped, the rows chosen, a path for the rows
// between two row numbers.
#include "svg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "roll_reader.h"
#include "row_range.h"

namespace {

std::string picture(const std::string& roll, const row_range& range) {
  std::FILE* file = stream_of(roll);
  const roll_summary summary = summarize_roll(file, "r.vok", count_only);
  std::FILE* out = std::tmpfile();
  draw_picture(file, "r.vok", summary, range, out);
  std::string svg = text_of(out);
  std::fclose(out);
  std::fclose(file);
  return svg;
}

TEST(Picture, TitleEscapedAndRowsChosen) {
  const std::string roll = "VOK,1.1\nA <b>&\x1b\"\nA@@@@\n@@@@@\n";
  EXPECT_NE(picture("VOK,1.1\nA <b>&\x1b\"\n@@@@@\nEND\n", row_range())
                .find("<title>A &lt;b&gt;&amp;\xEF\xBF\xBD&quot;</title>"),
            std::string::npos);
  const std::string rows = "VOK,1.1\nT\n@@@@@\nA@@@@\n@A@@@\n@@A@@\nEND\n";
  const std::string all = picture(rows, row_range());
  // C-2, F#2 and C-3, a row apart: one path, each dot placed from the last.
  EXPECT_NE(all.find("<path data-row=\"1\" d=\"M136 70h0m96 12h0m96 12h0\"/>"), std::string::npos);
  row_range second;
  ASSERT_TRUE(parse_row_range("2:2", &second));
  const std::string one = picture(rows, second);
  EXPECT_NE(one.find("<path data-row=\"2\" d=\"M232 70h0\"/>"), std::string::npos);
  EXPECT_EQ(one.find("<path", one.find("<path") + 1), std::string::npos);
  EXPECT_NE(one.find("data-rows=\"1\" data-first-row=\"2\""), std::string::npos);
}

TEST(Picture, APathForTheRowsBetweenTwoRowNumbers) {
  std::string rows = "VOK,1.1\nT\n@@@@@\n";
  for (int i = 0; i < 10; ++i) rows += "A@@@@\n";
  rows += "@@@@@\n@@@@@\n@@@A@\nEND\n";  // two rests, then F#3 in row 13
  const std::string many = picture(rows, row_range());
  const std::string step = "m0 12h0";
  std::string first_eight = "<path data-row=\"1\" d=\"M136 70h0";
  for (int i = 1; i < 8; ++i) first_eight += step;
  EXPECT_NE(many.find(first_eight + "\"/>"), std::string::npos);
  // Row 9 starts anew, from where it lies; the rests are a longer move down.
  EXPECT_NE(many.find("<path data-row=\"9\" d=\"M136 166h0m0 12h0m288 36h0\"/>"),
            std::string::npos);
  row_range later;
  ASSERT_TRUE(parse_row_range("7:9", &later));
  const std::string some = picture(rows, later);
  EXPECT_NE(some.find("<path data-row=\"7\" d=\"M136 70h0m0 12h0\"/>"), std::string::npos);
  EXPECT_NE(some.find("<path data-row=\"9\" d=\"M136 94h0\"/>"), std::string::npos);
}

}  // namespace
