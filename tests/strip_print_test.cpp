/*
 * Tests the path from a paper size given as text to finished PDF pages. read_paper() turns text
 * into a page size, plan_print() works out how many pieces of strip lie side by side and how many
 * rows each holds, and write_print() draws a roll by that plan. The layout is checked by its
 * figures, the drawing by counting pages and discs in the bytes written.
 */
#include "strip_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "roll_reader.h"

namespace {

TEST(StripPrint, PaperSizes) {
  const struct {
    const char* text;
    bool good;
    double width, height;
  } cases[] = {
      {"a4", true, 210, 297},
      {"A4", true, 210, 297},
      {"letter", true, 215.9, 279.4},
      {"Letter", true, 215.9, 279.4},
      {"210x297", true, 210, 297},
      {"100x100", true, 100, 100},
      {"2000x2000", true, 2000, 2000},
      {"150.5X200.25", true, 150.5, 200.25},
      {"99.9x297", false, 0, 0},
      {"210x2000.1", false, 0, 0},
      {"210x", false, 0, 0},
      {"x297", false, 0, 0},
      {"210*297", false, 0, 0},
      {"210x297x1", false, 0, 0},
      {"-210x297", false, 0, 0},
      {"1e3x297", false, 0, 0},
      {"a5", false, 0, 0},
      {"", false, 0, 0},
      {" 210x297", false, 0, 0},
  };
  for (const auto& c : cases) {
    // No good case measures 1 by 1, so a refused text that still wrote a size, even 0 by 0, would
    // show.
    paper_size paper{1, 1};
    std::string why;
    EXPECT_EQ(read_paper(c.text, &paper, &why), c.good) << c.text;
    if (c.good) {
      EXPECT_DOUBLE_EQ(paper.width, c.width) << c.text;
      EXPECT_DOUBLE_EQ(paper.height, c.height) << c.text;
    } else {
      EXPECT_DOUBLE_EQ(paper.width, 1) << c.text << ": left as it was";
      EXPECT_NE(why.find("--paper takes a4, letter or WIDTHxHEIGHT"), std::string::npos);
    }
  }
}

// Everything a plan puts on a page stays within the margins of 10 mm, and
// one piece or row more would not.
TEST(StripPrint, PagesHoldAllThatFitsAndNoMore) {
  // Pieces lie 7 mm apart, so two strips of 70 mm take 147 mm and need paper 167 mm wide. Rows get
  // the page height less 57 mm: 297 leaves 240, which is 120 rows of 2 mm, while 256.9 leaves
  // 199.9 and so a single row of 100 mm.
  const struct {
    double paper_width, paper_height, strip, beat;
    int rows_per_beat;
    int across;
    long rows;
  } cases[] = {
      {210, 297, 70, 8, 4, 2, 120},     {215.9, 279.4, 70, 8, 4, 2, 111},
      {167, 297, 70, 8, 4, 2, 120},                                   // two pieces exactly
      {166.9, 297, 70, 8, 4, 1, 120},                                 // a tenth too little for two
      {420, 297, 70, 8, 4, 5, 120},     {210, 297, 70, 8, 3, 2, 90},  // rows of 8/3 mm
      {210, 297, 70, 8, 6, 2, 180},     {210, 297, 30, 8, 4, 5, 120},
      {215.2, 297, 60.4, 8, 4, 3, 120},  // three exactly, though 195.2 / 67.4 falls short
      {215.1, 297, 60.4, 8, 4, 2, 120},  // a tenth too little for three
      {215.9, 279.4, 70, 8, 5, 2, 139},  // 222.4 / 1.6 falls short of 139
      {210, 297, 70, 100, 1, 2, 2},     {210, 256.9, 70, 100, 1, 2, 1},
  };
  for (const auto& c : cases) {
    strip_profile profile;
    profile.width = c.strip;
    profile.beat = c.beat;
    print_plan plan;
    std::string why;
    ASSERT_TRUE(plan_print(paper_size{c.paper_width, c.paper_height}, profile, c.rows_per_beat,
                           &plan, &why))
        << why;
    EXPECT_EQ(plan.across, c.across) << c.paper_width << " by " << c.paper_height;
    EXPECT_EQ(plan.rows_per_piece, c.rows) << c.paper_width << " by " << c.paper_height;
    // plan.column is the step from one piece to the next, gap included, so the last piece adds
    // only its own width. On paper 210 wide: left 31.5, plus one step of 77, plus 70, gives 178.5.
    const double right = plan.left + (plan.across - 1) * plan.column + c.strip;
    // The slack of 1e-9 is for exact fits such as 167, where rounding may put an edge a hair
    // outside the margin.
    EXPECT_GE(plan.left, 10 - 1e-9);
    EXPECT_LE(right, c.paper_width - 10 + 1e-9);
    EXPECT_GT(right + plan.column, c.paper_width - 10) << "one piece more would fit";
    EXPECT_NEAR(plan.left, c.paper_width - right, 1e-9) << "centred across the page";
  }
}

TEST(StripPrint, NoPieceFitsNoPlan) {
  strip_profile wide;
  // Between the margins a page 100 mm wide has 80 mm, so 81 is refused and 80 just fits.
  wide.width = 81;
  print_plan plan;
  std::string why;
  EXPECT_FALSE(plan_print(paper_size{100, 297}, wide, 4, &plan, &why));
  EXPECT_EQ(why,
            "a page of 100 by 297 mm holds no piece of a strip 81 mm wide with rows 2 mm long");
  wide.width = 80;
  EXPECT_TRUE(plan_print(paper_size{100, 297}, wide, 4, &plan, &why));
  strip_profile long_rows;
  // At one row a beat the row is 100 mm long, and 157 less 57 leaves exactly that.
  long_rows.beat = 100;
  EXPECT_FALSE(plan_print(paper_size{210, 156.9}, long_rows, 1, &plan, &why));
  EXPECT_TRUE(plan_print(paper_size{210, 157}, long_rows, 1, &plan, &why));
}

// The pages a roll of |rows| rows takes, each row one hole.
int pages_of(long rows, const print_plan& plan) {
  std::FILE* roll = std::tmpfile();
  std::fputs("VOK,1.1\nSong\n@@@@@\n", roll);
  for (long r = 0; r < rows; ++r) std::fputs("A@@@@\n", roll);
  std::fputs("END\n", roll);
  std::rewind(roll);
  const roll_summary summary = summarize_roll(roll, "roll", count_only);
  std::FILE* out = std::tmpfile();
  // The plan must have been made for the same default strip_profile() that is passed here, or
  // pieces and rows would not match it.
  EXPECT_TRUE(write_print(roll, "roll", summary, timing(), strip_profile(), plan, out));
  std::rewind(out);
  std::string pdf;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, out)) > 0) pdf.append(block, n);
  std::fclose(out);
  std::fclose(roll);
  int pages = 0;
  // The space after "/Page" keeps the page tree's own "/Type /Pages" from being counted.
  for (std::size_t at = 0; (at = pdf.find("/Type /Page ", at)) != std::string::npos; ++at) ++pages;
  long discs = 0;
  // In PDF "c" draws a curve and "f" fills the path, so this matches only the last curve of a disc
  // and counts each disc once.
  for (std::size_t at = 0; (at = pdf.find(" c f\n", at)) != std::string::npos; ++at) ++discs;
  EXPECT_EQ(discs, rows) << "one disc a hole";
  return pages;
}

TEST(StripPrint, PagesEndBetweenRows) {
  print_plan plan;
  std::string why;
  ASSERT_TRUE(plan_print(paper_size{210, 297}, strip_profile(), 4, &plan, &why));
  // The page holds 2 pieces of 120 rows, 240 in all, so row 241 is the first to need a second
  // page.
  const long page = plan.across * plan.rows_per_piece;
  EXPECT_EQ(pages_of(0, plan), 1) << "a page that says there are no rows";
  EXPECT_EQ(pages_of(1, plan), 1);
  EXPECT_EQ(pages_of(page, plan), 1);
  EXPECT_EQ(pages_of(page + 1, plan), 2);
  EXPECT_EQ(pages_of(2 * page, plan), 2);
  EXPECT_EQ(pages_of(2 * page + 1, plan), 3);
}

}  // namespace
