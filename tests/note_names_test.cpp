// The instrument's notes by name: which are sharps, where octaves start, the
// names of a row's notes as a score writes them, any note's name and MIDI
// key, and the note a token names.
#include "note_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conversion.h"
#include "roll_reader.h"
#include "transpose.h"

namespace {

std::string names_of(std::uint32_t notes) {
  char out[note_count * 3];
  return std::string(out, static_cast<std::size_t>(write_note_names(notes, out)));
}

TEST(NoteNames, SharpsAndOctaves) {
  // The keyboard from G-1 to C-4, a letter for each natural, # for a sharp.
  const std::string keys =
      "G#A#BC#D#EF#"
      "G#A#BC#D#EF#"
      "G#A#BC";
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(note_count));
  std::string starts;
  for (int k = 0; k < note_count; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    EXPECT_EQ(is_sharp(k), keys[i] == '#') << k;
    EXPECT_EQ(note_letter(k), is_sharp(k) ? keys[i - 1] : keys[i]) << k;
    if (starts_octave(k)) starts += std::string(1, note_letter(k)) + note_octave(k);
  }
  EXPECT_EQ(starts, "C2C3C4");
  EXPECT_EQ(note_octave(0), '1');
  EXPECT_EQ(note_octave(note_count - 1), '4');
}

TEST(NoteNames, TheNamesOfARow) {
  const struct {
    std::uint32_t notes;
    const char* names;
  } cases[] = {
      {0, ""},
      {1u << 0, "G-1"},
      {1u << 1, "G#1"},
      {1u << 29, "C-4"},
      {(1u << 5) | (1u << 9) | (1u << 12), "C-2E-2G-2"},
      {(1u << 29) | 1u, "G-1C-4"},
      {1u << 30, ""},  // past the last note: no name
  };
  for (const auto& c : cases) EXPECT_EQ(names_of(c.notes), c.names) << c.notes;
  const std::string all = names_of((1u << note_count) - 1);
  EXPECT_EQ(all.size(), static_cast<std::size_t>(note_count) * 3);
  EXPECT_EQ(all.substr(0, 6), "G-1G#1");
  EXPECT_EQ(all.substr(all.size() - 6), "B-3C-4");
}

TEST(NoteNames, ARollRowsNotes) {
  char row[row_length];
  for (int k : {0, 7, 29}) {
    for (char& c : row) c = '@';
    row[note_character[k]] = static_cast<char>('@' | note_bit[k]);
    EXPECT_EQ(notes_of_row(row), 1u << k) << k;
  }
}

TEST(NoteNames, AnyNotesName) {
  const struct {
    int k;
    const char* name;
  } cases[] = {
      {0, "G-1"},    {-1, "F#1"},   {1, "G#1"},   {29, "C-4"},   {30, "C#4"},
      {28, "B-3"},   {5, "C-2"},    {31, "D-4"},  {-19, "C-0"},  {-20, "B--1"},
      {-31, "C--1"}, {-32, "B--2"}, {100, "B-9"}, {101, "C-10"}, {-7, "C-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(note_name_of(c.k), c.name) << c.k;
  // Every name a token can hold is three characters, and the note table's
  // for the 30 notes.
  for (int k = -19; k <= 100; ++k) EXPECT_EQ(note_name_of(k).size(), 3u) << k;
  for (int k = 0; k < note_count; ++k) EXPECT_EQ(note_name_of(k), note_table[k]) << k;
}

TEST(NoteNames, TheNamesATokenCanHold) {
  const struct {
    int k;
    const char* name;
  } cases[] = {
      {0, "G-1"}, {29, "C-4"}, {-19, "C-0"}, {-20, ""}, {100, "B-9"}, {101, ""}, {-1000, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(token_name_of(c.k), c.name) << c.k;
}

TEST(NoteNames, TheInstrumentsNotes) {
  const struct {
    int k;
    bool playable;
  } cases[] = {{-1, false}, {0, true}, {29, true}, {30, false}, {-1000, false}};
  for (const auto& c : cases) EXPECT_EQ(is_playable(c.k), c.playable) << c.k;
}

TEST(NoteNames, MidiKeys) {
  const struct {
    int k;
    int key;
  } cases[] = {{0, 31}, {-1, 30}, {29, 60}, {30, 61}, {5, 36}};
  for (const auto& c : cases) EXPECT_EQ(midi_key_of(c.k), c.key) << c.k;
}

TEST(NoteNames, TheNoteOfAToken) {
  const struct {
    const char* token;
    int amount;
    int k;
  } cases[] = {
      {"G-1", 0, 0},
      {"F#1", 0, -1},
      {"C-4", 0, 29},
      {"C#4", 0, 30},
      {"G#1", 0, 1},
      {"Ab1", 0, 1},
      {"Hb1", 0, 1},  // H flat is G sharp
      {"Bb3", 0, 27},
      {"Eb2", 0, 8},
      {"Db2", 0, 6},
      {"Gb2", 0, 11},
      {"C-0", 0, -19},
      {"B-9", 0, 100},
      {"D-4", 0, 31},
      {"G-1", -1, -1},
      {"C-4", 1, 30},
      {"F#1", 1, 0},
      {"Eb2", 2, 10},
      {"B-/", 20, 0},                // below octave 0, shifted into the range
      {"C-5", -20, 21},              // E-3
      {"C-0", -1, not_a_note_name},  // below octave 0
      {"B-9", 1, not_a_note_name},   // past octave 9
      {"B-/", 0, not_a_note_name},
      {"C-:", 0, not_a_note_name},
      {"c-2", 0, not_a_note_name},
      {"g#1", 0, not_a_note_name},
      {"ab1", 0, not_a_note_name},
      {"E#2", 0, not_a_note_name},
      {"B#2", 0, not_a_note_name},
      {"Cb3", 0, not_a_note_name},
      {"Fb3", 0, not_a_note_name},
      {"H-2", 0, not_a_note_name},
      {"I-2", 0, not_a_note_name},
      {"C+2", 0, not_a_note_name},
      {"C-x", 0, not_a_note_name},
      {"xxx", 0, not_a_note_name},
      {"xxx", 5, not_a_note_name},
      {"G-", 0, not_a_note_name},  // a token cut short by the line's end
      {"", 0, not_a_note_name},
  };
  for (const auto& c : cases)
    EXPECT_EQ(token_note(c.token, c.amount), c.k) << c.token << " at " << c.amount;
}

// The note of a token by a plain model of the spelling: a letter's natural,
// a sharp one above, a flat one below (only where a black key is, and H flat
// for G sharp), an octave digit, the amount added, and a note only where the
// sum falls in octaves 0 to 9 (so "B-/" up one is C-0).
int modelled_note(const std::string& token, int amount) {
  static const std::string letters = "C D EF G A B";
  const std::size_t natural = letters.find(token[0]);
  const int n = natural == std::string::npos ? -1 : static_cast<int>(natural);
  int pitch = -1;  // none
  if (token[0] == 'H' && token[1] == 'b')
    pitch = 8;
  else if (natural == std::string::npos || token[0] == ' ')
    pitch = -1;
  else if (token[1] == '-')
    pitch = n;
  else if (token[1] == '#' && token[0] != 'E' && token[0] != 'B')
    pitch = n + 1;
  else if (token[1] == 'b' && token[0] != 'C' && token[0] != 'F')
    pitch = n - 1;
  if (pitch < 0) return not_a_note_name;
  const int sounding = pitch + 12 * (token[2] - '0') + amount;  // from C-0
  if (sounding < 0 || sounding >= 120) return not_a_note_name;
  return sounding - (lowest_octave * semitone_count + lowest_pitch);
}

TEST(NoteNames, EveryTokenAsTheModelReadsIt) {
  const std::string firsts = "ABCDEFGHIacgx@";
  const std::string seconds = "-#bBx+";
  const std::string thirds = "./0123456789:;x";
  int notes = 0;
  for (int amount = -max_transpose; amount <= max_transpose; ++amount)
    for (char a : firsts)
      for (char b : seconds)
        for (char c : thirds) {
          const std::string token{a, b, c};
          const int k = token_note(token.c_str(), amount);
          EXPECT_EQ(k, modelled_note(token, amount)) << token << " at " << amount;
          if (k != not_a_note_name) ++notes;
        }
  EXPECT_GT(notes, 0);
}
// Within the range, the note of a token is the one the conversion's own
// lookup of three-character tokens punches, at every amount.
TEST(NoteNames, TheNoteTheConversionPunches) {
  static note_lookup lookup;
  build_note_lookup(&lookup, 0);
  std::string thirds = "./0123456789:;x";
  thirds += {'\x7f', '\x80', '\xff'};
  for (int amount = -max_transpose; amount <= max_transpose; ++amount) {
    set_lookup_amount(&lookup, amount);
    for (int first = '@'; first <= 'I'; ++first)
      for (int second = 1; second < 256; ++second)
        for (char third : thirds) {
          const char token[token_length + 1] = {static_cast<char>(first), static_cast<char>(second),
                                                third, '\0'};
          const int k = token_note(token, amount);
          const bool xxx = first == 'x' && second == 'x' && third == 'x';
          const row_word punched = k >= 0 && k < note_count ? empty_row_word | note_words.word[k]
                                   : xxx                    ? xxx_token_word
                                                            : other_token_word;
          ASSERT_EQ(lookup_word(&lookup, token), punched)
              << first << " " << second << " " << static_cast<int>(third) << " at " << amount;
        }
  }
}

}  // namespace
