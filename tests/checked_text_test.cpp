// A score checked as it is edited: after every edit the problems are those a
// check of the whole new text finds, and an edit checks again only the
// blocks whose state or text it changed.
#include "checked_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "check.h"
#include "platform_files.h"

namespace {

void gather(void* context, const problem& p) {
  static_cast<std::vector<problem>*>(context)->push_back(p);
}

// What check_score() finds in a file of |text| as a whole.
std::vector<problem> whole_check(const std::string& text, const strip_profile* profile = nullptr) {
  std::vector<problem> found;
  std::FILE* scratch = open_scratch_file();
  EXPECT_NE(scratch, nullptr);
  if (!scratch) return found;
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), scratch), text.size());
  std::rewind(scratch);
  check_score(scratch, "", problem_sink{gather, &found}, true, profile);
  std::fclose(scratch);
  return found;
}

// A problem as one line of text, every field of it.
std::string shown(const problem& p) {
  std::string s = std::to_string(p.line) + ":" + std::to_string(p.column) + "-" +
                  std::to_string(p.end_column) + " " + severity_word(p.kind) + " " + p.message +
                  " [" + p.hint + "] {" + p.source + "@" + std::to_string(p.source_column) + "}";
  for (const edit& e : p.fix)
    s += " fix " + std::to_string(e.line) + ":" + std::to_string(e.column) + "-" +
         std::to_string(e.end_column) + "=" + e.text;
  return s;
}

std::vector<std::string> shown(const std::vector<problem>& problems) {
  std::vector<std::string> lines;
  lines.reserve(problems.size());
  for (const problem& p : problems) lines.push_back(shown(p));
  return lines;
}

std::vector<std::string> incremental(const checked_text& t) {
  std::vector<problem> found;
  const long all = text_problems(t, static_cast<std::size_t>(-1), &found);
  EXPECT_EQ(all, static_cast<long>(found.size()));
  return shown(found);
}

// Lines and pieces of lines that reach every rule and every state.
const char* const pieces[] = {
    "C-2E-2G-2\n", "Bb2D-3F-3\n", "xxxC-2\n",      "\n",       "\ta remark\n", "H-2\n",
    "c-2\n",       "C2\n",        "transpose,2\n", "end\n",    "C-5\n",        "G-1\n",
    "C-2 E-2\n",   "C-2\r\n",     "C-2\rE-2\n",    "C-2E-",    "\n\n\n",       "\t",
    "C-2",         "\r",          "\r\n",          "B-3C-4\n", "Cb2\n",
};

// A note line past character 127.
std::string long_line() {
  std::string line;
  for (int k = 0; k < 50; ++k) line += "C-2";
  return line + "\n";
}

// END and TRANSPOSE lines are rare, so that most of a score is read and
// the state a block starts in often comes from blocks before it.
const char* const rare_pieces[] = {"END\n",          "END",         "TRANSPOSE,5\n",
                                   "TRANSPOSE,-3\n", "TRANSPOSE\n", "TRANSPOSE,30\n",
                                   "TRANSPOSE 4\n"};

std::string random_piece(std::mt19937* random) {
  std::uniform_int_distribution<std::size_t> pick(0, sizeof pieces / sizeof *pieces - 1);
  std::uniform_int_distribution<std::size_t> rare(0, sizeof rare_pieces / sizeof *rare_pieces - 1);
  std::uniform_int_distribution<int> kind(0, 199);
  const int k = kind(*random);
  if (k == 0) return std::string(1000 + (*random)() % 100, 'A');  // past 998 characters
  if (k < 6) return std::string(1, static_cast<char>((*random)() % 128));
  if (k < 10) return "";
  if (k < 14) return rare_pieces[rare(*random)];
  if (k < 16) return long_line();
  return pieces[pick(*random)];
}

std::string random_score(std::mt19937* random, int lines) {
  std::string text = "Tune\n";
  for (int i = 0; i < lines; ++i) text += random_piece(random);
  if ((*random)() % 2) text += "END\n";
  return text;
}

TEST(CheckedText, EveryEditGivesTheProblemsOfAWholeCheck) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    checked_text t;
    std::string text = random_score(&random, 150 + static_cast<int>(seed) * 40);
    set_text(&t, text);
    ASSERT_EQ(incremental(t), shown(whole_check(text))) << "seed " << seed;
    for (int round = 0; round < 150; ++round) {
      std::uniform_int_distribution<std::size_t> place(0, text.size());
      std::size_t from = place(random);
      std::size_t to = from + (random() % 4 == 0 ? random() % 300 : random() % 3);
      if (to > text.size()) to = text.size();
      std::string with = random_piece(&random);
      if (random() % 5 == 0) with += random_piece(&random) + random_piece(&random);
      if (random() % 7 == 0) with = random_score(&random, 200);  // a paste of many lines
      text.replace(from, to - from, with);
      replace_text(&t, from, to, with);
      ASSERT_EQ(t.text, text);
      ASSERT_EQ(incremental(t), shown(whole_check(text)))
          << "seed " << seed << ", round " << round << ": " << to - from << " bytes at " << from
          << " replaced with '" << with << "'";
      ASSERT_EQ(line_offset(t, 1), 0u);
    }
  }
}

// The text is checked in place, in blocks of lines, and gives what a check
// of a file of it gives: at its edges, and with the comb's limit too.
TEST(CheckedText, TheTextInPlaceGivesWhatAFileOfItGives) {
  // Past two blocks of the usual build's 64 KiB, and so of every variant's,
  // whose problems are the same whatever the block.
  const std::size_t long_length = 2 * 65536 + 700;
  std::string long_text = "h\tbpm, 8\n";
  for (int i = 0; long_text.size() < long_length; ++i)
    long_text += i % 11 == 0 ? "C-2\nC-2\n" : i % 13 == 0 ? "F#3\tbar 3\r\n" : "C-2E-2G-2\n";
  const std::string texts[] = {
      "",
      "h",
      "h\nC-2C-2\nEND",
      std::string("h\nC-2\0D-2\nC-2C-2\nEND\n", 21),
      "h\r\nC-2C-2\r\nH-2\r\nEND\r\n",
      "h\rC-2\rEND\r",
      "h\ttempo 100 bpm, 8 rows per beat\r\nC-2\r\nC-2\r\nEND",
      "h\n" + std::string(1000, 'r') + "\nEND\n",
      long_text + "END\n",
      long_text + "H-2\nEND\n",
      long_text,
  };
  const strip_profile usual;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    for (const strip_profile* profile : {static_cast<const strip_profile*>(nullptr), &usual}) {
      checked_text t;
      t.profile = profile;
      set_text(&t, text);
      const std::vector<std::string> whole = shown(whole_check(text, profile));
      EXPECT_FALSE(whole.empty() && profile);  // every text says something with the comb
      EXPECT_EQ(incremental(t), whole) << "profile " << !!profile;
    }
  }
}

TEST(CheckedText, TextAfterAnEndThatEndsABlock) {
  // The first block holds lines 1 to 128: END on its last line or either side
  // of it, and a line after END, in the same block or the next.
  for (const int end_line : {127, 128, 129}) {
    for (const char* after : {"C-2\n", "", "\n"}) {
      std::string text = "Tune\n";
      for (int line = 2; line < end_line; ++line) text += "C-2\n";
      text += std::string("END\n") + after;
      checked_text t;
      set_text(&t, text);
      EXPECT_EQ(incremental(t), shown(whole_check(text))) << end_line << " '" << after << "'";
      // And typed there after the rest.
      const std::size_t end = text.rfind("END");
      set_text(&t, text.substr(0, end) + text.substr(end + 3));
      replace_text(&t, end, end, "END");
      EXPECT_EQ(incremental(t), shown(whole_check(text))) << end_line << " '" << after << "'";
    }
  }
}

TEST(CheckedText, TheLastLineOfABlockJoinedToTheFirstOfTheNext) {
  // Lines 128 and 129, the last of the first block and the first of the
  // second, are halves of a note line: each a mistake alone, and none once
  // the line feed between them is gone.
  std::string text = "Tune\n";
  for (int line = 2; line < 128; ++line) text += "C-2\n";
  text += "C-2E\n-2\n";
  for (int line = 130; line < 300; ++line) text += "C-2\n";
  text += "END\n";
  checked_text t;
  set_text(&t, text);
  ASSERT_EQ(t.blocks.size(), 3u);
  ASSERT_EQ(t.blocks[1].first_line, 129);
  const std::size_t feed = t.blocks[1].start - 1;
  for (const char* with : {"", "E", "\t"}) {
    set_text(&t, text);
    replace_text(&t, feed, feed + 1, with);
    std::string joined = text;
    joined.replace(feed, 1, with);
    EXPECT_EQ(incremental(t), shown(whole_check(joined))) << with;
  }
}

TEST(CheckedText, EditsAtTheEdges) {
  const std::string score = "Tune\nC-2\nTRANSPOSE,2\nC-2\nEND\n";
  const struct {
    std::size_t from, to;
    const char* with;
  } cases[] = {
      {0, 0, "X"},                            // before the header
      {0, 5, ""},                             // the header gone
      {4, 5, ""},                             // the header joins the first note line
      {score.size(), score.size(), "C-2\n"},  // text after END
      {score.size() - 1, score.size(), ""},   // END without its line feed
      {score.size() - 4, score.size(), ""},   // no END
      {9, 21, ""},                            // the TRANSPOSE line gone
      {0, score.size(), ""},                  // all of it
      {5, 5, "TRANSPOSE,-3\n"},
  };
  for (const auto& c : cases) {
    checked_text t;
    set_text(&t, score);
    replace_text(&t, c.from, c.to, c.with);
    std::string text = score;
    text.replace(c.from, c.to - c.from, c.with);
    EXPECT_EQ(incremental(t), shown(whole_check(text))) << c.from << " " << c.to << " " << c.with;
  }
}

// A long clean score of |lines| note lines, with a TRANSPOSE line at each
// line number in |transposes| (counted from the header, line 1).
std::string long_score(long lines, const std::vector<long>& transposes) {
  std::string text = "Tune\n";
  for (long line = 2; line < lines + 2; ++line) {
    bool transpose = false;
    for (const long at : transposes) transpose = transpose || at == line;
    text += transpose ? (line % 2 ? "TRANSPOSE,2\n" : "TRANSPOSE,-2\n") : "D-2F#2\n";
  }
  return text + "END\n";
}

TEST(CheckedText, AnEditChecksOnlyTheBlocksItChanges) {
  const std::string score = long_score(2000, {2, 1000});
  const std::size_t transpose = score.find("TRANSPOSE");  // on line 2, in the first block
  const std::size_t middle = score.find('\n', score.size() / 2) + 1;
  const struct {
    const char* what;
    std::size_t from, to;
    const char* with;
    long blocks;
  } cases[] = {
      {"a note mended in the middle", middle, middle + 1, "E", 1},
      {"a line added in the middle", middle, middle, "C-2\n", 2},
      {"a mistake typed", middle, middle, "H", 1},
      {"the last line", score.size() - 4, score.size() - 4, "C-2\n", 1},
      // Line 2 sets +2 until line 1000, in block 8: blocks 1 to 8 see the new amount.
      {"the amount changed", transpose + 10, transpose + 12, "-5", 8},
      {"the same amount written again", transpose + 11, transpose + 12, "2", 1},
      {"END typed at the top", transpose, transpose, "END\n", 17},
  };
  for (const auto& c : cases) {
    checked_text t;
    set_text(&t, score);
    EXPECT_EQ(t.blocks_checked, (2000 + 2 + 127) / 128) << c.what;
    replace_text(&t, c.from, c.to, c.with);
    EXPECT_EQ(t.blocks_checked, c.blocks) << c.what;
    std::string text = score;
    text.replace(c.from, c.to - c.from, c.with);
    EXPECT_EQ(incremental(t), shown(whole_check(text))) << c.what;
  }
}

TEST(CheckedText, EditsInOnePlaceKeepTheBlocksFew) {
  // Lines added, one at a time, at the top, in the middle and at the end of
  // a block, and one with a mistake, each in a block it shares with the
  // lines before: the blocks stay of some 64 to 256 lines and an edit checks
  // a few of them.
  const struct {
    const char* what;
    long line;
    const char* with;
  } cases[] = {
      {"at the top", 2, "E-2\n"},
      {"in the middle", 1000, "E-2\n"},
      {"at a block's end", 129, "E-2\n"},
      {"a mistake at the top", 2, "H-2\n"},
  };
  for (const auto& c : cases) {
    const std::string score = long_score(1000, {});
    checked_text t;
    set_text(&t, score);
    std::string text = score;
    long most_checked = 0;
    for (int k = 0; k < 1000; ++k) {
      const std::size_t at = line_offset(t, c.line);
      replace_text(&t, at, at, c.with);
      text.insert(at, c.with);
      most_checked = std::max(most_checked, t.blocks_checked);
    }
    const long lines = line_count(t);
    EXPECT_EQ(lines, 1003 + 1000) << c.what;
    EXPECT_LE(static_cast<long>(t.blocks.size()), lines / (block_lines / 2) + 2) << c.what;
    EXPECT_LE(most_checked, 3) << c.what;
    for (std::size_t b = 0; b < t.blocks.size(); ++b) {
      const long end = b + 1 < t.blocks.size() ? t.blocks[b + 1].first_line : lines;
      EXPECT_LE(end - t.blocks[b].first_line, 2 * block_lines) << c.what << ", block " << b;
    }
    EXPECT_EQ(incremental(t), shown(whole_check(text))) << c.what;
  }
}

TEST(CheckedText, LineOffsetsAndCounts) {
  checked_text t;
  set_text(&t, long_score(300, {}));
  const struct {
    long line;
    std::size_t offset;
  } cases[] = {{1, 0},
               {2, 5},
               {3, 12},
               {129, 5 + 127 * 7},
               {130, 5 + 128 * 7},
               {301, 5 + 299 * 7},
               {302, 5 + 300 * 7},
               {303, t.text.size()},
               {304, t.text.size()}};
  for (const auto& c : cases) EXPECT_EQ(line_offset(t, c.line), c.offset) << c.line;
  EXPECT_EQ(line_count(t), 303);  // the header, 300 notes, END and the empty line after it
  replace_text(&t, 5, 5, "a\rb\r\nc\r");
  EXPECT_EQ(t.lone_crs, 2);
  replace_text(&t, 6, 7, "");  // "ab\r\nc\r"
  EXPECT_EQ(t.lone_crs, 1);
  replace_text(&t, 11, 11, "\n");  // "ab\r\nc\r\n"
  EXPECT_EQ(t.lone_crs, 0);
  EXPECT_EQ(line_count(t), 305);
}

TEST(CheckedText, TheFirstProblemsAndTheCountOfAll) {
  std::string text = "Tune\n";
  for (int i = 0; i < 300; ++i) text += "H-2\n";
  text += "END\n";
  checked_text t;
  set_text(&t, text);
  for (const std::size_t limit : {0u, 1u, 299u, 300u, 301u}) {
    std::vector<problem> found;
    EXPECT_EQ(text_problems(t, limit, &found), 300) << limit;
    EXPECT_EQ(found.size(), std::min<std::size_t>(limit, 300)) << limit;
    if (!found.empty()) {
      EXPECT_EQ(found.back().line, static_cast<long>(found.size()) + 1);
    }
  }
}

}  // namespace
