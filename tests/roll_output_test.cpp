#include "roll_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The row that a line of tokens (three characters each) gives.
std::string row_of(const std::string& tokens) {
  char row[row_length];
  start_row(row);
  for (std::size_t i = 0; i + 3 <= tokens.size(); i += 3) {
    const std::string token = tokens.substr(i, 3);
    EXPECT_TRUE(apply_token(row, token.c_str())) << token;
  }
  return std::string(row, row_length);
}

TEST(NoteTable, EveryNoteSetsItsOwnBitAlone) {
  // Characters and bits written out by hand, in rising order from G1.
  const struct {
    const char* token;
    int character;
    int bit;
  } notes[] = {
      {"G-1", 0, 0x20}, {"G#1", 0, 0x10}, {"A-1", 0, 0x08}, {"A#1", 0, 0x04}, {"B-1", 0, 0x02},
      {"C-2", 0, 0x01}, {"C#2", 1, 0x20}, {"D-2", 1, 0x10}, {"D#2", 1, 0x08}, {"E-2", 1, 0x04},
      {"F-2", 1, 0x02}, {"F#2", 1, 0x01}, {"G-2", 2, 0x20}, {"G#2", 2, 0x10}, {"A-2", 2, 0x08},
      {"A#2", 2, 0x04}, {"B-2", 2, 0x02}, {"C-3", 2, 0x01}, {"C#3", 3, 0x20}, {"D-3", 3, 0x10},
      {"D#3", 3, 0x08}, {"E-3", 3, 0x04}, {"F-3", 3, 0x02}, {"F#3", 3, 0x01}, {"G-3", 4, 0x20},
      {"G#3", 4, 0x10}, {"A-3", 4, 0x08}, {"A#3", 4, 0x04}, {"B-3", 4, 0x02}, {"C-4", 4, 0x01},
  };
  ASSERT_EQ(sizeof notes / sizeof notes[0], static_cast<std::size_t>(note_count));
  for (int k = 0; k < note_count; ++k) {
    SCOPED_TRACE(notes[k].token);
    EXPECT_STREQ(note_table[k], notes[k].token);
    EXPECT_EQ(note_index(notes[k].token), k);
    std::string expected(row_length, '@');
    expected[static_cast<std::size_t>(notes[k].character)] = static_cast<char>(0x40 | notes[k].bit);
    EXPECT_EQ(row_of(notes[k].token), expected);
  }
}

TEST(NoteTable, NoOtherThreeCharactersAreKnown) {
  // Every combination, "xxx" among them, of characters near the valid ones: wrong case, E# and
  // B#, flats, octaves 0 and 5 to 9, the codes next to the digits, high bytes.
  const std::string letters = "@ABCDEFGHIabcdefgx\x80\xff";
  const std::string accidentals = "-#b+x_ \x80";
  const std::string octaves = "/0123456789:x\xff";
  int known = 0;
  for (char l : letters)
    for (char a : accidentals)
      for (char o : octaves) {
        const char token[4] = {l, a, o, '\0'};
        bool in_table = std::strcmp(token, "xxx") == 0;
        for (const auto& note : note_table) in_table = in_table || std::memcmp(note, token, 3) == 0;
        char row[row_length];
        start_row(row);
        EXPECT_EQ(apply_token(row, token), in_table) << token;
        if (!in_table) {
          EXPECT_EQ(std::string(row, row_length), "@@@@@") << token;
        }
        known += in_table;
      }
  EXPECT_EQ(known, note_count + 1);  // and "xxx"
}

TEST(NoteTable, ShortAndOddTokensAreNotKnown) {
  const char* const tokens[] = {"", "C", "C-", "x", "xx", "XXX", "xXx", "END", "C-2"};
  for (const char* token : tokens) {
    char row[row_length];
    start_row(row);
    EXPECT_EQ(apply_token(row, token), std::strcmp(token, "C-2") == 0) << token;
  }
}

TEST(ApplyToken, RowsOfWholeLines) {
  const struct {
    const char* tokens;
    const char* row;
  } cases[] = {
      {"", "@@@@@"},
      {"C-2", "A@@@@"},
      {"G-1", "\x60@@@@"},
      {"G-1C-4", "\x60@@@A"},
      {"C-2E-2G-2", "\x41\x44\x60@@"},
      {"C-2C-2C-2", "A@@@@"},  // a repeated note sets its bit once
      {"C-2xxx", "@@@@@"},     // "xxx" clears what came before it
      {"G-3xxx", "@@@@\x60"},  // ... except the fifth character
      {"xxxC-2", "A@@@@"},     // and notes after it count again
      {"F#3G-3xxxC-4", "@@@@\x61"},
  };
  for (const auto& c : cases) EXPECT_EQ(row_of(c.tokens), c.row) << c.tokens;

  std::string all;
  for (const auto& note : note_table) all += note;
  EXPECT_EQ(row_of(all), "\x7f\x7f\x7f\x7f\x7f");
}

TEST(ApplyToken, UnknownTokenLeavesRowAsItWas) {
  char row[row_length];
  start_row(row);
  ASSERT_TRUE(apply_token(row, "A-2"));
  EXPECT_FALSE(apply_token(row, "H-2"));
  EXPECT_EQ(std::string(row, row_length), "@@H@@");
}

// What the writer functions put into a temporary file.
std::string written(bool (*write)(roll_writer*)) {
  static roll_writer roll;
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  start_writing(&roll, f);
  EXPECT_TRUE(write(&roll));
  EXPECT_TRUE(flush_roll(&roll));
  std::rewind(f);
  std::string text;
  for (int c; (c = std::getc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

TEST(RollLines, EachLineEndsInALineFeed) {
  EXPECT_EQ(written([](roll_writer* r) { return write_tag_line(r); }), "VOK,1.1\n");
  EXPECT_EQ(written([](roll_writer* r) { return write_header_line(r, "My tune"); }), "My tune\n");
  EXPECT_EQ(written([](roll_writer* r) { return write_header_line(r, ""); }), "\n");
  EXPECT_EQ(written([](roll_writer* r) { return write_row(r, "A@@@\x7f"); }), "A@@@\x7f\n");
  EXPECT_EQ(written([](roll_writer* r) { return write_end_line(r); }), "END\n");
}

TEST(RollLines, ManyLinesArriveInOrder) {
  // More than one block's worth, with a line longer than a block among them.
  const std::string long_header(100000, 'h');
  const std::string text = written([](roll_writer* r) {
    bool ok = write_tag_line(r);
    for (int i = 0; i < 20000; ++i) ok = ok && write_row(r, i % 2 ? "A@@@@" : "@@@@A");
    ok = ok && write_header_line(r, std::string(100000, 'h').c_str()) && write_end_line(r);
    return ok;
  });
  std::string expected = "VOK,1.1\n";
  for (int i = 0; i < 20000; ++i) expected += i % 2 ? "A@@@@\n" : "@@@@A\n";
  expected += long_header + "\nEND\n";
  EXPECT_EQ(text, expected);
}

TEST(RollLines, FailedWritesAreReported) {
  std::FILE* f = std::fopen("/dev/full", "w");
  if (!f) GTEST_SKIP() << "no /dev/full here";
  static roll_writer roll;
  start_writing(&roll, f);
  EXPECT_TRUE(write_tag_line(&roll));  // still gathered, not yet written
  EXPECT_FALSE(flush_roll(&roll));
  // Once a block has failed, every later line says so at once.
  EXPECT_FALSE(write_row(&roll, "@@@@@"));
  EXPECT_FALSE(flush_roll(&roll));

  start_writing(&roll, f);
  bool ok = true;
  for (int i = 0; i < 20000 && ok; ++i) ok = write_row(&roll, "@@@@@");
  EXPECT_FALSE(ok);  // a full block could not be handed over
  std::fclose(f);
}

}  // namespace

namespace {

// Stores the row |notes| as the fast path does, making room when the block
// is full; false when the row could not be stored.
bool store_row(roll_writer* roll, row_word notes) {
  if (roll->used + row_line_length > io_block_size &&
      (!make_row_room(roll) || roll->used + row_line_length > io_block_size))
    return false;
  store_row_line(roll->pending + roll->used, notes);
  roll->used += row_line_length;
  return true;
}

TEST(RollWriter, AWriterOfNothingTakesRowsWithoutEnd) {
  static roll_writer nothing;
  start_writing(&nothing, nullptr);
  const std::size_t rows = 3 * io_block_size / row_line_length + 5;
  for (std::size_t i = 0; i < rows; ++i) {
    ASSERT_TRUE(store_row(&nothing, empty_row_word | note_words.word[i % note_count])) << i;
    EXPECT_LE(nothing.used, io_block_size);
  }
  EXPECT_TRUE(write_row(&nothing, "A@@@@"));
  EXPECT_TRUE(write_end_line(&nothing));
  EXPECT_TRUE(flush_roll(&nothing));
}

TEST(RollWriter, RowsStoredAsWordsAreTheRowsOfTheirTokens) {
  // Each note alone, then lines of several tokens with "xxx" among them, each
  // stored as a word and compared with the row apply_token() builds.
  const std::vector<std::string> all(std::begin(note_table), std::end(note_table));
  std::vector<std::vector<std::string>> lines = {
      {},
      {"G-1", "C-4", "F#2", "B-3"},
      {"G-1", "A#2", "C-4", "xxx"},
      {"C-4", "xxx", "A-1", "G-3", "B-3"},
      {"xxx", "G#3", "xxx"},
      all,
  };
  lines.reserve(lines.size() + all.size());
  for (const std::string& name : all) lines.push_back({name});
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  static roll_writer writer;
  start_writing(&writer, file);
  std::string expected;
  for (int round = 0; round < 2000; ++round)
    for (const auto& tokens : lines) {
      char row[row_length];
      start_row(row);
      row_word notes = empty_row_word;
      for (const std::string& token : tokens) {
        ASSERT_TRUE(apply_token(row, token.c_str())) << token;
        const int k = note_index(token.c_str());
        notes = k >= 0 ? notes | note_words.word[k] : notes & kept_by_xxx;
      }
      if (!store_row(&writer, notes)) {
        ASSERT_TRUE(write_row(&writer, row));
      }
      expected += std::string(row, row_length) + "\n";
    }
  ASSERT_TRUE(flush_roll(&writer));
  std::rewind(file);
  std::string got;
  for (int c; (c = std::getc(file)) != EOF;) got += static_cast<char>(c);
  std::fclose(file);
  EXPECT_EQ(got, expected);
}

}  // namespace
