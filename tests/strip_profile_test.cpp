/*
 * Tests the measures of a paper strip: where its lanes and rows lie, and how its figures are read
 * and written. Figures come in either as a JSON object through read_profile() or singly as text
 * through set_profile_figure(). Both change the profile in place, and a refusal must leave it as
 * it was.
 */
#include "strip_profile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

bool read_text(const std::string& text, strip_profile* profile, std::string* why) {
  std::istringstream in(text);
  return read_profile(in, profile, why);
}

TEST(StripProfile, LanesAreCentredOnTheStrip) {
  // The 30 lanes span 29 steps of 2 mm, which is 58 of the 70 mm, leaving 6 mm on either side.
  const strip_profile usual;
  EXPECT_DOUBLE_EQ(lane_centre(usual, 0), 6.0);
  EXPECT_DOUBLE_EQ(lane_centre(usual, 29), 64.0);
  EXPECT_DOUBLE_EQ(lane_centre(usual, 14) + lane_centre(usual, 15), 70.0);
  EXPECT_DOUBLE_EQ(row_pitch(usual, 1), 8.0);
  EXPECT_DOUBLE_EQ(row_pitch(usual, 4), 2.0);
}

TEST(StripProfile, FileSetsOnlyTheFiguresItNames) {
  strip_profile p;
  std::string why;
  ASSERT_TRUE(read_text(R"({"beat": 12.5, "repeat": 3})", &p, &why)) << why;
  EXPECT_DOUBLE_EQ(p.beat, 12.5);
  EXPECT_DOUBLE_EQ(p.repeat, 3);
  EXPECT_DOUBLE_EQ(p.width, 70);
  EXPECT_DOUBLE_EQ(p.lane_pitch, 2);
}

TEST(StripProfile, WrittenProfileReadsBackTheSame) {
  strip_profile p;
  p.width = 80;
  p.lane_pitch = 2.5;
  p.hole = 2;
  std::string why;
  // Starts from the usual figures, so 80, 2.5 and 2 can only arrive through the text.
  strip_profile back;
  ASSERT_TRUE(read_text(profile_text(p), &back, &why)) << why;
  EXPECT_EQ(profile_text(back), profile_text(p));
}

TEST(StripProfile, RefusesWhatIsNoProfile) {
  // The opening up to the 8 is 10 bytes, so 65526 blanks and the brace make 65537, one over the
  // limit. The zero bytes are appended as characters because a string built from a literal would
  // end at them.
  const struct {
    std::string text, words;
  } cases[] = {
      {"", "one JSON object"},
      {"[1]", "one JSON object"},
      {R"({"beat": "8"})", "beat takes a number"},
      {R"({"beats": 8})", "not 'beats'"},
      {R"({"beat": 0.99})", "beat (the length of one beat) takes millimetres from 1 to 100"},
      {R"({"beat": 100.01})", "from 1 to 100"},
      {R"({"width": 59})", "do not fit on a strip 59 mm wide"},
      {R"({"hole": 2})", "run into each other"},
      {R"({"beat": {"x": {"y": 1}}})", "one JSON object of numbers"},
      {"{\"beat\": 8" + std::string(70000, ' ') + "}", "64 KiB"},
      {"{\"beat\": 8" + std::string(65536 - 10, ' ') + "}", "64 KiB"},
      {R"({"be\u001b[2Jat": 8})", "not 'be\\x1B[2Jat'"},
      {std::string(R"({"beat": 8})") + '\0' + R"({"beat": 9})", "one JSON object"},
      {std::string(R"({"beat": 8)") + '\0' + "}", "one JSON object"},
  };
  for (const auto& c : cases) {
    strip_profile p;
    // Not the usual 8, so a refusal that reset the profile would show too.
    p.beat = 9;
    std::string why;
    // Cut short so that a failure does not print 64 KiB of blanks.
    EXPECT_FALSE(read_text(c.text, &p, &why)) << c.text.substr(0, 40);
    EXPECT_NE(why.find(c.words), std::string::npos) << why;
    EXPECT_DOUBLE_EQ(p.beat, 9) << "a refused profile changes nothing";
  }
}

TEST(StripProfile, TakesAProfileOfTheMostBytes) {
  // 10 bytes, 65525 blanks and the brace come to exactly 65536.
  const std::string text = "{\"beat\": 7" + std::string(65536 - 11, ' ') + "}";
  ASSERT_EQ(text.size(), profile_limit);
  strip_profile p;
  std::string why;
  EXPECT_TRUE(read_text(text, &p, &why)) << why;
  EXPECT_DOUBLE_EQ(p.beat, 7);
}

TEST(StripProfile, LimitsTakeTheirEnds) {
  strip_profile p;
  std::string why;
  EXPECT_TRUE(read_text(R"({"beat": 1})", &p, &why)) << why;
  EXPECT_TRUE(read_text(R"({"beat": 100})", &p, &why)) << why;
  EXPECT_TRUE(read_text(R"({"width": 60})", &p, &why)) << why;  // 29 * 2 + 1.8 = 59.8
}

TEST(StripProfile, FigureFromTheCommandLine) {
  const profile_figure& beat = profile_figures[2];
  // The index above relies on the order of the table; this stops the test if another figure has
  // moved there.
  ASSERT_STREQ(beat.name, "beat");
  strip_profile p;
  std::string why;
  EXPECT_TRUE(set_profile_figure(&p, beat, "6.25", &why));
  EXPECT_DOUBLE_EQ(p.beat, 6.25);
  // strtod() would take several of these, such as "nan", " 6", "+6" and "0x6", so the reader has
  // to be stricter than that. "0" is a plain number but below the least beat of 1.
  for (const char* bad : {"", "6mm", "nan", "inf", "0", "1e3", " 6", "+6", "0x6", "6..", "."}) {
    EXPECT_FALSE(set_profile_figure(&p, beat, bad, &why)) << bad;
    EXPECT_DOUBLE_EQ(p.beat, 6.25) << bad;
  }
}

}  // namespace
