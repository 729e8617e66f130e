// The instrument's notes by name: which are sharps, where octaves start, and
// the names of a row's notes as a score writes them.
#include "note_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "roll_reader.h"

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

}  // namespace
