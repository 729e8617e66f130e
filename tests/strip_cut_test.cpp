// The strip cut into pieces for a cutter's bed: the options it takes, where
// each piece ends (within the bed, between rows whose holes the cut misses)
// and the drawing's holes and pieces.
#include "strip_cut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "byte_fixtures.h"

namespace {

// The roll vok_compiler makes of a score of |lines| note lines.
std::string roll_of_lines(const std::string& lines) { return roll_of("T\n" + lines + "END\n"); }

// |count| lines of |line|.
std::string lines(const std::string& line, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += line + "\n";
  return s;
}

// The plan as "rows holes pieces longest", or "stuck at ROW".
std::string plan_of(const std::string& score_lines, const cut_options& options) {
  std::FILE* roll = stream_of(roll_of_lines(score_lines));
  cut_plan plan;
  const bool planned = plan_cut(roll, "r.vok", options, &plan);
  EXPECT_EQ(std::ftell(roll), 0L);
  std::fclose(roll);
  if (!planned) return "stuck at " + std::to_string(plan.stuck_row);
  EXPECT_EQ(plan.stuck_row, 0);
  return std::to_string(plan.rows) + " " + std::to_string(plan.holes) + " " +
         std::to_string(plan.pieces) + " " + std::to_string(plan.longest);
}

cut_options with(int rows_per_beat, double bed, double kerf = 0) {
  cut_options o;
  o.rows_per_beat = rows_per_beat;
  o.bed = bed;
  o.kerf = kerf;
  return o;
}

TEST(StripCut, TheOptionsThatFit) {
  cut_options small_hole;
  small_hole.profile.hole = 0.5;
  cut_options long_beat = with(1, 10);
  long_beat.profile.beat = 10.5;
  cut_options beat_at_bed = with(1, 10);
  beat_at_bed.profile.beat = 10;
  cut_options narrow;
  narrow.profile.width = 50;  // 30 lanes 2 mm apart do not fit
  const struct {
    const char* what;
    cut_options options;
    std::string why;  // empty: it fits
  } cases[] = {
      {"the usual", cut_options(), ""},
      {"no kerf", with(1, 300, 0), ""},
      {"the widest kerf", with(1, 300, 1), ""},
      {"a kerf past the widest", with(1, 300, 1.001),
       "--kerf takes millimetres from 0 to 1, less than a hole (1.8 mm)"},
      {"a kerf below 0", with(1, 300, -0.001),
       "--kerf takes millimetres from 0 to 1, less than a hole (1.8 mm)"},
      {"the shortest bed", with(1, 10), ""},
      {"a bed shorter", with(1, 9.999), "--bed takes millimetres from 10 to 2000"},
      {"the longest bed", with(1, 2000), ""},
      {"a bed longer", with(1, 2000.001), "--bed takes millimetres from 10 to 2000"},
      {"a bed of no number", with(1, std::nan("")), "--bed takes millimetres from 10 to 2000"},
      {"a row as long as the bed", beat_at_bed, ""},
      {"a row longer than the bed", long_beat, "a row of 10.5 mm does not fit on a bed of 10 mm"},
      {"a strip too narrow", narrow, "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    const bool fits = cut_options_fit(c.options, &why);
    EXPECT_EQ(fits, c.why.empty()) << why;
    if (c.why != "?") {
      EXPECT_EQ(why, c.why);
    }
  }
  // A kerf as wide as a hole leaves no hole.
  small_hole.kerf = 0.5;
  std::string why;
  EXPECT_FALSE(cut_options_fit(small_hole, &why));
  EXPECT_EQ(why, "--kerf takes millimetres from 0 to 1, less than a hole (0.5 mm)");
  small_hole.kerf = 0.499;
  EXPECT_TRUE(cut_options_fit(small_hole, &why));
}

TEST(StripCut, WhereThePiecesEnd) {
  // A row a beat is 8 mm, so 37 rows (296 mm) fit a bed of 300 mm; rows of
  // 1 mm (8 a beat) put a 1.8 mm hole across the cut after its row or
  // before it, so a cut needs an empty row on either side.
  const std::string full8 = lines("C-2", 8);
  const struct {
    const char* what;
    std::string score;
    cut_options options;
    std::string plan;
  } cases[] = {
      {"an empty roll", "", with(1, 300), "0 0 0 0"},
      {"37 rows: one piece", lines("C-2E-2", 37), with(1, 300), "37 74 1 37"},
      {"38 rows: two", lines("C-2", 38), with(1, 300), "38 38 2 37"},
      {"a bed of 37 rows exactly", lines("C-2", 37), with(1, 296), "37 37 1 37"},
      {"a bed a hair short", lines("C-2", 37), with(1, 295.99), "37 37 2 36"},
      {"the kerf takes its part of the bed", lines("C-2", 37), with(1, 296, 0.01), "37 37 2 36"},
      {"75 rows: three pieces", lines("C-2", 75), with(1, 300), "75 75 3 37"},
      {"rows of 1 mm, each with a hole: no place to cut", lines("C-2", 12), with(8, 10),
       "stuck at 1"},
      {"rows of 1 mm, 10 of them fit at the end", lines("C-2", 10), with(8, 10), "10 10 1 10"},
      {"11 do not", lines("C-2", 11), with(8, 10), "stuck at 1"},
      {"a cut between two empty rows", full8 + "\n\n" + lines("C-2", 5), with(8, 10), "15 13 2 9"},
      {"the last place within the bed",
       lines("C-2", 4) + "\n\n" + lines("C-2", 2) + "\n\n" + lines("C-2", 5), with(8, 10),
       "15 11 2 9"},
      {"no cut just after a hole", lines("C-2", 10) + "\n\n", with(8, 10), "stuck at 1"},
      {"no cut past the bed", lines("C-2", 11) + "\n\n", with(8, 10), "stuck at 1"},
      {"stuck in a later piece", full8 + "\n\n" + lines("C-2", 20), with(8, 10), "stuck at 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plan_of(c.score, c.options), c.plan);
  }
}

// How often |part| is in |text|.
long count_of(const std::string& text, const std::string& part) {
  long n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string drawing_of(const std::string& score_lines, const cut_options& options) {
  std::FILE* roll = stream_of(roll_of_lines(score_lines));
  cut_plan plan;
  EXPECT_TRUE(plan_cut(roll, "r.vok", options, &plan));
  std::FILE* svg = std::tmpfile();
  draw_cut(roll, "r.vok", "A & B", options, plan, svg);
  std::string text = text_of(svg);
  std::fclose(svg);
  std::fclose(roll);
  return text;
}

TEST(StripCut, TheDrawing) {
  const std::string score = lines("C-2", 8) + "\n\n" + lines("C-2", 5);
  const std::string svg = drawing_of(score, with(8, 10));
  EXPECT_EQ(count_of(svg, "<circle "), 13);
  EXPECT_EQ(count_of(svg, "<g class=\"piece\""), 2);
  EXPECT_NE(svg.find("data-rows=\"15\" data-holes=\"13\" data-pieces=\"2\""), std::string::npos);
  EXPECT_NE(svg.find("data-piece=\"1\" data-first-row=\"1\" data-rows=\"9\""), std::string::npos);
  EXPECT_NE(svg.find("data-piece=\"2\" data-first-row=\"10\" data-rows=\"6\""), std::string::npos);
  EXPECT_NE(svg.find("<title>A &amp; B</title>"), std::string::npos);
  // Join marks: down to piece 2 from piece 1, up to piece 1 from piece 2.
  EXPECT_EQ(count_of(svg,
                     "\xE2\x86\x93"
                     "2</text>"),
            1);
  EXPECT_EQ(count_of(svg,
                     "\xE2\x86\x91"
                     "1</text>"),
            1);
  EXPECT_EQ(count_of(svg, "class=\"join\""), 2);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  // A roll without rows: a sheet without pieces.
  const std::string none = drawing_of("", with(1, 300));
  EXPECT_NE(none.find("data-rows=\"0\" data-holes=\"0\" data-pieces=\"0\""), std::string::npos);
  EXPECT_EQ(count_of(none, "<g class=\"piece\""), 0);

  // C-2 is lane 5: 6 mm from the strip's edge to lane 0, 2 mm a lane; the
  // first row's centre 4 mm down, below the margin and the names' band.
  const std::string one = drawing_of("C-2\n", with(1, 300));
  EXPECT_NE(one.find("<circle cx=\"21\" cy=\"13\" r=\"0.9\"/>"), std::string::npos) << one;
  EXPECT_NE(one.find("<path class=\"outline\" d=\"M5 9h70v8h-70z\"/>"), std::string::npos) << one;
  EXPECT_EQ(count_of(one, "class=\"join\""), 0);
  // The kerf: holes smaller by half of it, the outline larger.
  const std::string kerf = drawing_of("C-2\n", with(1, 300, 0.2));
  EXPECT_NE(kerf.find("<circle cx=\"21.1\" cy=\"13.1\" r=\"0.8\"/>"), std::string::npos) << kerf;
  EXPECT_NE(kerf.find("<path class=\"outline\" d=\"M5 9h70.2v8.2h-70.2z\"/>"), std::string::npos)
      << kerf;
}

}  // namespace
