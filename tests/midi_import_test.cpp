// The import's choices: notes out of range folded or dropped, bars numbered.
#include "midi_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "midi_file.h"

namespace {

// The note lines of a score the import writes, without remarks.
std::vector<std::string> imported_rows(const midi_song& song, const import_options& options,
                                       import_summary* summary) {
  std::FILE* out = std::tmpfile();
  problem why;
  EXPECT_TRUE(write_imported_score(song, "song.mid", options, out, summary, &why))
      << reading_words(why);
  const std::string text = text_of(out);
  std::fclose(out);
  std::vector<std::string> rows;
  // Skips the title line, which is not a row.
  std::size_t start = text.find('\n') + 1;
  // Takes only lines that end in a line feed, up to END.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line == "END") break;
    // A remark follows a tab; when there is none, find returns npos and substr keeps the whole
    // line.
    rows.push_back(line.substr(0, line.find('\t')));
  }
  return rows;
}

TEST(MidiImport, FoldOrDropNotesOutOfRange) {
  // Keys 48 (C-3) and 84 (C-6, out of range) at once, 1 row a beat, no shift.
  const midi_song song =
      read(midi(std::string("\0\x90\x30\x40\0\x90\x54\x40\x60\x80\x30\0\0\x80\x54\0", 16)));
  import_options options;
  // An automatic shift could move both notes and hide what happens to key 84 alone.
  options.shift_auto = false;
  options.rows_per_beat = 1;
  import_summary summary;
  // Folding moves by whole octaves: 84 - 24 = 60, which is C-4, and it shares the row with C-3
  // because both notes start at tick 0.
  EXPECT_EQ(imported_rows(song, options, &summary), (std::vector<std::string>{"C-3C-4"}));
  EXPECT_EQ(summary.folded, 1);
  options.fold = false;
  EXPECT_EQ(imported_rows(song, options, &summary), (std::vector<std::string>{"C-3"}));
  EXPECT_EQ(summary.dropped, 1);
}

TEST(MidiImport, BarsAreNumberedOneByOne) {
  std::string events = std::string("\0\xff\x58\4\3\2\x18\x08", 8);  // 3/4
  // Each note lasts 96 ticks, one beat and so one row, and the next starts as it ends. Seven rows
  // at three to a bar put the bar remarks on the first, fourth and seventh.
  for (int beat = 0; beat < 7; ++beat) events += std::string("\0\x90\x30\x40\x60\x80\x30\0", 8);
  std::FILE* out = std::tmpfile();
  import_options options;
  options.rows_per_beat = 1;
  options.shift_auto = false;
  import_summary summary;
  problem why;
  ASSERT_TRUE(write_imported_score(read(midi(events)), "song.mid", options, out, &summary, &why));
  const std::string text = text_of(out);
  std::fclose(out);
  // Searched in the full text, since imported_rows() would cut off the bar remarks this test is
  // about.
  EXPECT_NE(text.find("C-3\tbar 1\nC-3\nC-3\nC-3\tbar 2\nC-3\nC-3\nC-3\tbar 3\n"),
            std::string::npos)
      << text;
}

// Notes struck together are gathered into one row: each within a 32nd of a
// beat of the one before, the chord at most an eighth of a beat and at most
// half a row from its first note; the fit counts a chord at its first onset,
// and tells how many notes joined a chord and how far after its first.
TEST(MidiImport, ChordsAreGatheredWithinHalfARow) {
  struct gathering {
    int rows_per_beat;
    std::vector<std::uint64_t> onsets;  // keys C-3, D-3, E-3, ...
    std::vector<std::string> rows;
    long off;
    double furthest;
    long gathered;
    double spread;
    std::uint64_t division = 96;
  };
  const gathering cases[] = {
      {4, {0, 3, 6}, {"C-3D-3E-3"}, 0, 0.0, 2, 0.25},              // steps of a 32nd
      {4, {0, 4}, {"C-3D-3"}, 1, 4.0 / 24, 0, 0.0},                // apart, on one row
      {16, {0, 3}, {"C-3D-3"}, 0, 0.0, 1, 0.5},                    // a 32nd: gathered
      {16, {0, 4}, {"C-3", "D-3"}, 1, 2.0 / 6, 0, 0.0},            // more: apart
      {4, {0, 3, 6, 9, 12}, {"C-3D-3E-3F-3G-3"}, 0, 0.0, 4, 0.5},  // an eighth of a beat
      {4, {0, 3, 6, 9, 12, 15}, {"C-3D-3E-3F-3G-3", "A-3"}, 1, 0.375, 4, 0.5},
      {8, {0, 3, 6}, {"C-3D-3E-3"}, 0, 0.0, 2, 0.5},             // half a row
      {8, {0, 3, 6, 9}, {"C-3D-3E-3", "F-3"}, 1, 0.25, 2, 0.5},  // more: the next row
      {32, {0, 1}, {"C-3D-3"}, 0, 0.0, 1, 1.0 / 3},              // half a row at 32
      {32, {0, 1, 2}, {"C-3D-3", "E-3"}, 1, 1.0 / 3, 1, 1.0 / 3},
      {32, {0, 3, 6}, {"C-3", "D-3", "E-3"}, 0, 0.0, 0, 0.0},      // rows a row apart
      {64, {0, 1, 3}, {"C-3", "D-3", "E-3"}, 1, 1.0 / 3, 0, 0.0},  // half a row under a tick
      {1, {0, 12}, {"C-3D-3"}, 0, 0.1, 0, 0.0, 120},  // a tenth of a row off is on the grid
      {1, {0, 13}, {"C-3D-3"}, 1, 13.0 / 120, 0, 0.0, 120},
  };
  const std::uint8_t keys[] = {48, 50, 52, 53, 55, 57};
  for (const gathering& c : cases) {
    midi_song song;
    song.division = static_cast<int>(c.division);
    song.tracks.emplace_back();
    for (std::size_t i = 0; i < c.onsets.size(); ++i)
      song.notes.push_back(midi_note{c.onsets[i], 1, keys[i], 1, 1});
    import_options options;
    options.shift_auto = false;
    options.rows_per_beat = c.rows_per_beat;
    import_summary summary;
    EXPECT_EQ(imported_rows(song, options, &summary), c.rows) << c.rows_per_beat;
    EXPECT_EQ(summary.fit.off, c.off) << c.rows_per_beat << " " << c.onsets.size();
    EXPECT_NEAR(summary.fit.furthest, c.furthest, 1e-9) << c.rows_per_beat;
    EXPECT_EQ(summary.fit.gathered, c.gathered) << c.rows_per_beat << " " << c.onsets.size();
    EXPECT_NEAR(summary.fit.spread, c.spread, 1e-9) << c.rows_per_beat;
  }
}

}  // namespace
