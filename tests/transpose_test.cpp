/*
 * Tests the shifting of note tokens by semitones and the reading of the TRANSPOSE lines that set
 * the amount. doTranspose() edits a token in place and is checked against fixed cases and against
 * reference_transpose(). It then serves as the measure for the lookup tables, which must give in
 * one step the word that doTranspose() followed by note_index() leads to. The last tests cover the
 * two readers of a TRANSPOSE line, a general one and one for the plain form, which must agree
 * wherever the plain one accepts.
 */
#include "transpose.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "reference_converter.h"
#include "roll_output.h"

namespace {

// Runs doTranspose() on a zeroed buffer with a mark behind the terminator. An octave written to a
// two-character token would land on the terminator, and anything further on the mark. Tokens may
// have at most 6 characters, or the mark would fall outside the buffer.
std::string transposed(const std::string& token, int amount) {
  char line[8] = {};
  token.copy(line, token.size());
  line[token.size() + 1] = '!';  // a byte past the terminator, which must stay
  doTranspose(line, amount);
  EXPECT_EQ(line[token.size()], '\0') << token << " was extended";
  EXPECT_EQ(line[token.size() + 1], '!') << token;
  return std::string(line, token.size());
}

TEST(DoTranspose, TokensAndAmounts) {
  // G-1 up 20 is semitone 7 + 20 = 27 counted from C-1, two octaves and 3 semitones, hence D#3. A
  // flat is respelled by taking one from the letter's code and writing "#", whatever the letter,
  // which is how "xbx" becomes "w#x".
  const struct {
    const char* token;
    int amount;
    const char* expected;
  } cases[] = {
      {"B-1", 1, "C-2"},
      {"E-2", 1, "F-2"},
      {"C-4", 1, "C#4"},
      {"G-1", -1, "F#1"},
      {"C-2", -1, "B-1"},
      {"C-2", 12, "C-3"},
      {"C-4", -12, "C-3"},
      {"G-1", 20, "D#3"},
      {"C-4", -20, "E-2"},
      {"A#2", 2, "C-3"},
      {"C#3", -2, "B-2"},
      {"F-2", 0, "F-2"},
      // Flats become the sharp below, whatever the amount; the octave stays.
      {"Eb2", 0, "D#2"},
      {"Bb1", 0, "A#1"},
      {"Ab3", 0, "G#3"},
      {"Gb2", 0, "F#2"},
      {"Db3", 0, "C#3"},
      {"Cb2", 0, "B#2"},
      {"Fb2", 0, "E#2"},
      {"Bb1", 2, "C-2"},
      {"Db2", -1, "C-2"},
      {"Hb2", 0, "G#2"},
      // Cb and Fb spell no note: the stepping leaves them as they are.
      {"Cb2", 5, "B#2"},
      {"Fb3", -3, "E#3"},
      // "xxx" and pitches outside the table never change.
      {"xxx", 7, "xxx"},
      {"xxx", -20, "xxx"},
      {"H-2", 3, "H-2"},
      {"c-2", 1, "c-2"},
      {"E#2", 1, "E#2"},
      {"xbx", 1, "w#x"},
      // The octave digit moves by one character code, past "0" and "9" too.
      {"B-9", 1, "C-:"},
      {"C-0", -1, "B-/"},
      {"G-9", 20, "D#;"},
      {"C-2", -20, "E-0"},
      {"B-\x7f", 1, "C-\x80"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(transposed(c.token, c.amount), c.expected) << c.token << " by " << c.amount;
}

TEST(DoTranspose, ShortTokensAreNeverExtended) {
  // With two characters the note still moves, but the octave has no place to be written: "B-" up 1
  // is "C-" and nothing more. A single character stays as it is.
  const struct {
    const char* token;
    int amount;
    const char* expected;
  } cases[] = {
      {"C", 1, "C"},   {"C-", 1, "C#"}, {"C-", -1, "B-"}, {"B-", 1, "C-"}, {"Eb", 0, "D#"},
      {"Eb", 3, "F#"}, {"x", 1, "x"},   {"xx", -2, "xx"}, {"b", 1, "b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(transposed(c.token, c.amount), c.expected) << c.token << " by " << c.amount;
}

TEST(DoTranspose, OnlyItsOwnThreeCharactersChange) {
  // An array, not a pointer to a literal, because doTranspose() writes into it.
  char line[] = "B-2C-3";
  doTranspose(line, 1);
  EXPECT_STREQ(line, "C-3C-3");
}

TEST(DoTranspose, AgreesWithSteppingOneSemitoneAtATime) {
  // "@" and "I" lie just outside the letters A to H, and "x" stands for none of the kinds a note
  // is made of. Amount 0 is in the range as well, since flats are respelled even then.
  const std::string letters = "@ABCDEFGHIx";
  const std::string accidentals = "-#bx";
  const std::string octaves = "0123456789x";
  for (char l : letters)
    for (char a : accidentals)
      for (char o : octaves)
        for (int amount = -max_transpose; amount <= max_transpose; ++amount) {
          const std::string token{l, a, o};
          ASSERT_EQ(transposed(token, amount), reference_transpose(token, amount))
              << token << " by " << amount;
          // The same two characters as a short token at the end of a line.
          const std::string short_token{l, a};
          ASSERT_EQ(transposed(short_token, amount), reference_transpose(short_token, amount))
              << short_token << " by " << amount;
        }
}

// What doTranspose() then note_index() make of a three-character token.
int transposed_note(char first, char second, char third, int amount) {
  // The terminator makes this a string for both calls; a third character of '\0' simply makes the
  // token shorter.
  char token[4] = {first, second, third, '\0'};
  doTranspose(token, amount);
  return note_index(token);
}

// The word lookup_word() must give for that token.
row_word transposed_word(char first, char second, char third, int amount) {
  // A negative index means no note. The characters as given are enough to tell "xxx" from the
  // rest, because doTranspose() leaves "xxx" alone at each amount.
  const int k = transposed_note(first, second, third, amount);
  if (k >= 0) return empty_row_word | note_words.word[k];
  return first == 'x' && second == 'x' && third == 'x' ? xxx_token_word : other_token_word;
}

TEST(NoteLookup, AgreesWithDoTransposeAndNoteIndex) {
  static note_lookup lookup;
  build_note_lookup(&lookup, 0);
  std::string thirds = "/0123456789:x";
  // Added as characters because a '\0' inside the literal would end the string there.
  thirds += {'\0', '\x7f', '\x80', '\xff', '\xcf', '\xd0'};
  for (int amount = -max_transpose; amount <= max_transpose; ++amount) {
    // The same table is set anew for each amount, so an entry left from the amount before would
    // show as a mismatch.
    set_lookup_amount(&lookup, amount);
    // Every token whose first character is a letter that can name a pitch;
    // every other first character with the third characters that matter, at
    // the largest amounts and none.
    const bool extreme = amount == 0 || amount == max_transpose || amount == -max_transpose;
    // Counted in int, since a char or unsigned char could never reach 256 and the loop would not
    // end.
    for (int first = 0; first < 256; ++first)
      for (int second = 0; second < 256; ++second) {
        const bool letter = first >= 'A' && first <= 'H';
        if (!letter && !extreme) continue;
        for (int third = 0; third < 256; ++third) {
          if (!letter && thirds.find(static_cast<char>(third)) == std::string::npos) continue;
          // Three bytes without a terminator, so lookup_word() must not read a fourth.
          const char token[3] = {static_cast<char>(first), static_cast<char>(second),
                                 static_cast<char>(third)};
          ASSERT_EQ(lookup_word(&lookup, token),
                    transposed_word(token[0], token[1], token[2], amount))
              << first << " " << second << " " << third << " by " << amount;
        }
      }
  }
}

// The word line_token_word() must give for a token and the character after
// it: the token's own, and what stops the line's tokens there.
row_word word_with_next(char first, char second, char third, char after, int amount) {
  // As a signed char, 0x80 and 0xff would be negative and count as control characters below;
  // unsigned, they are 128 and 255 and the line goes on.
  const auto c = static_cast<unsigned char>(after);
  // The order matters: line feed, carriage return and tab are picked out first, and the test
  // against '\r' then takes what is left of codes 0 to 13, such as '\0' and 0x0b. 0x0e is the
  // first code past them and goes on.
  const unsigned kind = c == '\n'   ? note_lookup::then_lf
                        : c == '\r' ? note_lookup::then_cr
                        : c == '\t' ? note_lookup::then_tab
                        : c <= '\r' ? note_lookup::then_other
                                    : note_lookup::goes_on;
  row_word word = row_byte(kind_byte, static_cast<unsigned char>(kind)) | empty_row_word;
  const int k = transposed_note(first, second, third, amount);
  // A token that is no note stops the line whatever follows it; what follows is still recorded in
  // the kind byte.
  if (k < 0) {
    const bool xxx = first == 'x' && second == 'x' && third == 'x';
    return word | stop_flag | slow_flag | (xxx ? xxx_flag : other_flag);
  }
  word |= note_words.word[k];
  // A note before a line feed is the one stop without slow_flag. Before any other stopping
  // character the slow flag is set too, and a carriage return or tab also has a flag of its own.
  // When the line goes on, no flag is added.
  if (kind == note_lookup::then_lf) word |= stop_flag;
  if (kind == note_lookup::then_cr) word |= stop_flag | slow_flag | note_then_cr;
  if (kind == note_lookup::then_tab) word |= stop_flag | slow_flag | note_then_tab;
  if (kind == note_lookup::then_other) word |= stop_flag | slow_flag;
  return word;
}

TEST(NoteLookup, LineWordsTellTheNoteAndWhatFollows) {
  static note_lookup lookup;
  // Built for 3, yet asked below for every amount: line_words() must give the words of the amount
  // it is passed, not of the one the table was built for.
  build_note_lookup(&lookup, 3);
  const std::string firsts = "ABCDEFGHxTa\x80\xff";
  const std::string seconds = std::string("-#bxB3 ") + '\0';
  std::string thirds = "/0123456789:x.";
  thirds += {'\0', '\n', '\x7f', '\x80', '\xff', '\xcf', '\xd0'};
  // Holds characters of each kind, with 0x0b and 0x0e on either side of '\r', the last code that
  // stops a line.
  std::string afters = "Cx \n\r\t\x0b\x0e\x80\xff";
  afters += '\0';
  for (int amount = -max_transpose; amount <= max_transpose; ++amount) {
    const row_word* const words = line_words(&lookup, amount);
    for (const char first : firsts)
      for (const char second : seconds)
        for (const char third : thirds)
          for (const char after : afters) {
            // The following character sits directly behind the token, since line_token_word()
            // judges all four bytes together.
            const char token[4] = {first, second, third, after};
            ASSERT_EQ(line_token_word(&lookup, words, token),
                      word_with_next(first, second, third, after, amount))
                << first << " " << second << " " << third << " " << int{after} << " by " << amount;
          }
  }
  // An amount no TRANSPOSE line may set is taken as none.
  EXPECT_EQ(line_words(&lookup, 21), line_words(&lookup, 0));
  // These compare pointers, so it must be the very same table, not one with equal contents.
  EXPECT_EQ(line_words(&lookup, -1000), line_words(&lookup, 0));
}

TEST(NoteLookup, RebuiltForAnAmountOrSetAnew) {
  // memcmp() below compares every byte, padding included; static storage starts out as all zero
  // bits, so the two begin alike.
  static note_lookup built;
  static note_lookup reset;
  build_note_lookup(&reset, 7);
  for (int amount : {-20, -1, 1, 12, 20}) {
    build_note_lookup(&built, amount);
    // Takes the table from 7 to -20, then from each amount to the next, and each time it must
    // equal one built directly, with nothing left of the amount before.
    set_lookup_amount(&reset, amount);
    EXPECT_EQ(std::memcmp(&built, &reset, sizeof built), 0) << amount;
    EXPECT_EQ(lookup_word(&built, "C-2"), transposed_word('C', '-', '2', amount)) << amount;
  }
  // An amount no TRANSPOSE line may set is taken as none, as doTranspose()
  // takes it.
  build_note_lookup(&built, 0);
  // The table still stands at 20 from the loop above, so a call that merely ignored -21 would
  // leave it there and fail.
  for (int amount : {-21, 21, 1000}) {
    set_lookup_amount(&reset, amount);
    EXPECT_EQ(std::memcmp(&built, &reset, sizeof built), 0) << amount;
  }
}

// Only the first nine characters count, in capitals and from the start of the line, so
// "TRANSPOSEX" passes and a leading blank does not.
TEST(TransposeLine, Recognised) {
  EXPECT_TRUE(is_transpose_line("TRANSPOSE"));
  EXPECT_TRUE(is_transpose_line("TRANSPOSE,3"));
  EXPECT_TRUE(is_transpose_line("TRANSPOSEX"));
  EXPECT_FALSE(is_transpose_line("TRANSPOS"));
  EXPECT_FALSE(is_transpose_line("transpose,3"));
  EXPECT_FALSE(is_transpose_line(" TRANSPOSE,3"));
  EXPECT_FALSE(is_transpose_line(""));
}

TEST(TransposeLine, Amounts) {
  // The current amount differs from the expected one wherever a number is read, and equals it
  // where none is, so both outcomes show. 21 is returned as read: the range is left to
  // is_valid_transpose().
  const struct {
    const char* line;
    int current;
    int expected;
  } cases[] = {
      {"TRANSPOSE,5", 0, 5},
      {"TRANSPOSE,-20", 0, -20},
      {"TRANSPOSE,+7", 0, 7},
      {"TRANSPOSE, 4", 0, 4},  // blanks before the number
      {"TRANSPOSE,  \v\f-3", 0, -3},
      {"TRANSPOSE,3C-2 and more", 0, 3},  // whatever follows is ignored
      {"TRANSPOSE,007", 0, 7},
      {"TRANSPOSE,0", 5, 0},
      {"TRANSPOSE,21", 0, 21},
      {"TRANSPOSE", 5, 5},  // no comma, no number: the amount stays
      {"TRANSPOSE", 0, 0},
      {"TRANSPOSE 4", 2, 2},
      {"TRANSPOSE,", 2, 2},
      {"TRANSPOSE,x", 2, 2},
      {"TRANSPOSE,-", 2, 2},
      {"TRANSPOSE,- 3", 2, 2},
      {"TRANSPOSE,+-3", 2, 2},
      {"TRANSPOSE;3", 2, 2},
      {"TRANSPOSE,2147483647", 0, INT_MAX},
      {"TRANSPOSE,2147483648", 0, INT_MAX},  // beyond an int: clamped
      {"TRANSPOSE,-2147483648", 0, INT_MIN},
      {"TRANSPOSE,-2147483649", 0, INT_MIN},
      {"TRANSPOSE,99999999999999999999999999999999999999", 0, INT_MAX},
      {"TRANSPOSE,-99999999999999999999999999999999999999", 0, INT_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_transpose_amount(c.line, c.current), c.expected) << c.line;
}

TEST(TransposeLine, ValidAmounts) {
  for (int amount = -25; amount <= 25; ++amount)
    EXPECT_EQ(is_valid_transpose(amount), amount != 0 && amount >= -20 && amount <= 20) << amount;
  // INT_MIN has no positive counterpart in an int, so a check that negated the amount first would
  // overflow.
  EXPECT_FALSE(is_valid_transpose(INT_MIN));
  EXPECT_FALSE(is_valid_transpose(INT_MAX));
}

TEST(TransposeLine, ThePlainFormReadsAsTheLineReaderReadsIt) {
  // The plain form is the comma, at most one sign, then digits up to the end with a value from 1
  // to 20 either way. Since 0 marks a refusal here, "TRANSPOSE,0" counts as refused, though the
  // general reader takes it.
  const struct {
    const char* text;
    int amount;  // 0: not the plain form
  } cases[] = {
      {"TRANSPOSE,5", 5},     {"TRANSPOSE,-5", -5}, {"TRANSPOSE,+7", 7},   {"TRANSPOSE,20", 20},
      {"TRANSPOSE,-20", -20}, {"TRANSPOSE,01", 1},  {"TRANSPOSE,-09", -9}, {"TRANSPOSE,0", 0},
      {"TRANSPOSE,21", 0},    {"TRANSPOSE,-21", 0}, {"TRANSPOSE,", 0},     {"TRANSPOSE,-", 0},
      {"TRANSPOSE,+", 0},     {"TRANSPOSE, 5", 0},  {"TRANSPOSE,5x", 0},   {"TRANSPOSE,5 ", 0},
      {"TRANSPOSE,--5", 0},   {"TRANSPOSE5", 0},    {"TRANSPOSE 5", 0},    {"TRANSPOSED,5", 0},
      {"transpose,5", 0},     {"TRANSPOSE,100", 0}, {"C-3TRANSPOSE,5", 0}, {"", 0},
  };
  for (const auto& c : cases) {
    // 99 is outside the range the plain form accepts, so finding it afterwards proves that a
    // refusal wrote nothing.
    int amount = 99;
    const bool plain = read_plain_transpose(c.text, std::strlen(c.text), &amount);
    EXPECT_EQ(plain, c.amount != 0) << c.text;
    if (plain) {
      EXPECT_EQ(amount, c.amount) << c.text;
      // What the plain path makes of the same line.
      EXPECT_TRUE(is_transpose_line(c.text)) << c.text;
      // Passing 99 as the current amount makes a line without a readable number return 99, which
      // matches no case.
      EXPECT_EQ(read_transpose_amount(c.text, 99), c.amount) << c.text;
    } else {
      EXPECT_EQ(amount, 99) << c.text;
    }
  }
  // Only the characters given are read: the form ends where the text does.
  const char longer[] = "TRANSPOSE,123";
  int amount = 0;
  // "TRANSPOSE," is 10 characters, so 12 end after "12". Reading on to the 3 would give 123, which
  // is out of range and refused.
  EXPECT_TRUE(read_plain_transpose(longer, 12, &amount));
  EXPECT_EQ(amount, 12);
}

}  // namespace
