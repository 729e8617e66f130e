// The import's choices: notes out of range folded or dropped, bars numbered.
#include "score_from_song.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "midi_file.h"

namespace {

// The note lines of a score the import writes, without remarks.
std::vector<std::string> imported_rows(const song_data& song, const import_options& options,
                                       import_summary* summary) {
  std::FILE* out = std::tmpfile();
  problem why;
  EXPECT_TRUE(write_imported_score(song, "song.mid", options, out, summary, &why))
      << reading_words(why);
  const std::string text = text_of(out);
  std::fclose(out);
  std::vector<std::string> rows;
  std::size_t start = text.find('\n') + 1;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line == "END") break;
    rows.push_back(line.substr(0, line.find('\t')));
  }
  return rows;
}

TEST(ScoreFromSong, FoldOrDropNotesOutOfRange) {
  // Keys 48 (C-3) and 84 (C-6, out of range) at once, 1 row a beat, no shift.
  const song_data song =
      read(midi(std::string("\0\x90\x30\x40\0\x90\x54\x40\x60\x80\x30\0\0\x80\x54\0", 16)));
  import_options options;
  options.shift_auto = false;
  options.rows_per_beat = 1;
  import_summary summary;
  EXPECT_EQ(imported_rows(song, options, &summary), (std::vector<std::string>{"C-3C-4"}));
  EXPECT_EQ(summary.folded, 1);
  options.fold = false;
  EXPECT_EQ(imported_rows(song, options, &summary), (std::vector<std::string>{"C-3"}));
  EXPECT_EQ(summary.dropped, 1);
}

// Channel 10 of a MIDI file is drums, left out unless asked for; voice 10
// of a notated score is a voice like any other.
TEST(ScoreFromSong, ChannelTenIsDrumsOnlyInAMidiFile) {
  const struct {
    song_origin origin;
    std::vector<int> channels;
    std::vector<std::string> rows;
    std::size_t notes;
  } cases[] = {
      {song_origin::midi_file, {}, {"C-3"}, 1},
      {song_origin::midi_file, {1, 10}, {"C-3E-3"}, 2},
      {song_origin::midi_file, {10}, {"E-3"}, 1},
      {song_origin::notated_score, {}, {"C-3E-3"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(track_word(c.origin) + std::string(", ") + std::to_string(c.channels.size()));
    song_data song;
    song.origin = c.origin;
    song.division = 96;
    song.tracks.emplace_back();
    song.notes.push_back(song_note{0, 96, 48, 1, 1});
    song.notes.push_back(song_note{0, 96, 52, 10, 1});
    import_options options;
    options.shift_auto = false;
    options.rows_per_beat = 1;
    options.channels = c.channels;
    import_summary summary;
    EXPECT_EQ(imported_rows(song, options, &summary), c.rows);
    EXPECT_EQ(summary.notes, c.notes);
  }
}

TEST(ScoreFromSong, BarsAreNumberedOneByOne) {
  std::string events = std::string("\0\xff\x58\4\3\2\x18\x08", 8);  // 3/4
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
  EXPECT_NE(text.find("C-3\tbar 1\nC-3\nC-3\nC-3\tbar 2\nC-3\nC-3\nC-3\tbar 3\n"),
            std::string::npos)
      << text;
}

// Notes struck together are gathered into one row: each within a sixteenth
// note and half a row of the chord's first, a strum included; the fit tells
// how many notes joined a chord and how far after its first.
TEST(ScoreFromSong, ChordsAreGatheredWithinHalfARow) {
  struct gathering {
    int rows_per_beat;
    std::vector<std::uint64_t> onsets;  // keys C-3, D-3, E-3, ...
    std::vector<std::string> rows;
    long gathered;
    double spread;
    std::uint64_t division = 96;
  };
  const gathering cases[] = {
      {4, {0, 3, 6}, {"C-3D-3E-3"}, 2, 0.25},
      {4, {0, 4}, {"C-3D-3"}, 1, 4.0 / 24},
      {16, {0, 3}, {"C-3D-3"}, 1, 0.5},      // half a row: gathered
      {16, {0, 4}, {"C-3", "D-3"}, 0, 0.0},  // more: apart
      {4, {0, 3, 6, 9, 12}, {"C-3D-3E-3F-3G-3"}, 4, 0.5},
      {4, {0, 3, 6, 9, 12, 15}, {"C-3D-3E-3F-3G-3", "A-3"}, 4, 0.5},
      {8, {0, 3, 6}, {"C-3D-3E-3"}, 2, 0.5},
      {8, {0, 3, 6, 9}, {"C-3D-3E-3", "F-3"}, 2, 0.5},
      {32, {0, 1}, {"C-3D-3"}, 1, 1.0 / 3},
      {32, {0, 1, 2}, {"C-3D-3", "E-3"}, 1, 1.0 / 3},
      {32, {0, 3, 6}, {"C-3", "D-3", "E-3"}, 0, 0.0},
      {64, {0, 1, 3}, {"C-3", "D-3", "E-3"}, 0, 0.0},  // half a row under a tick
      // A guitar's strum of 25 ticks at 192 a beat is one chord at 2 rows a
      // beat; at 4, half a row (24 ticks) ends it.
      {2, {0, 5, 10, 15, 20, 25}, {"C-3D-3E-3F-3G-3A-3"}, 5, 25.0 / 96, 192},
      {4, {0, 5, 10, 15, 20, 25}, {"C-3D-3E-3F-3G-3", "A-3"}, 4, 20.0 / 48, 192},
      // At 1 row a beat a sixteenth note (24 ticks) is the most.
      {1, {0, 24}, {"C-3D-3"}, 1, 0.25},
      {1, {0, 25}, {"C-3D-3"}, 0, 0.0},  // on one row by rounding, not gathered
  };
  const std::uint8_t keys[] = {48, 50, 52, 53, 55, 57};
  for (const gathering& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows_per_beat) + " rows, " + std::to_string(c.onsets.size()));
    song_data song;
    song.division = static_cast<int>(c.division);
    song.tracks.emplace_back();
    for (std::size_t i = 0; i < c.onsets.size(); ++i)
      song.notes.push_back(song_note{c.onsets[i], 1, keys[i], 1, 1});
    import_options options;
    options.shift_auto = false;
    options.rows_per_beat = c.rows_per_beat;
    import_summary summary;
    std::vector<std::string> rows = imported_rows(song, options, &summary);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(summary.fit.gathered, c.gathered);
    EXPECT_NEAR(summary.fit.spread, c.spread, 1e-9);
  }
}

TEST(ScoreFromSong, KeepingTheMusicHasItsLimits) {
  const struct {
    long within;
    long merged;
    std::size_t notes;
    bool keeps;
  } cases[] = {
      {90, 2, 100, true},    {89, 0, 100, false},   {90, 3, 100, false},
      {900, 20, 1000, true}, {899, 0, 1000, false}, {1000, 21, 1000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(keeps_music(c.within, c.merged, c.notes), c.keeps) << c.within << " " << c.merged;
}

// The grid a MIDI file gets: the coarsest that keeps the music, from tick 0,
// the first onset or the common offset.
TEST(ScoreFromSong, TheCoarsestGridThatKeepsTheMusic) {
  struct song_case {
    const char* what;
    std::vector<std::uint64_t> onsets;  // keys in turn from C-3 up, a semitone each
    int division;
    int rows_per_beat;
    std::uint64_t phase;
    bool keeps;
    int asked_rows = 0;
    int asked_phase = -1;
  };
  std::vector<std::uint64_t> late, played, fives, repeated, pickup{0};
  for (std::uint64_t i = 0; i < 40; ++i) {
    late.push_back(20 + i * 120);                       // sixteenths from tick 20
    played.push_back(i * 240 + (i % 3 == 0 ? 14 : 0));  // eighths, some 7 ms late
    fives.push_back(i * 96);                            // quintuplets at 480
    repeated.push_back(i * 7);                          // one key, 3.6 ms apart
    pickup.push_back(40 + i * 120);                     // 42 ms late after a first note
  }
  const song_case cases[] = {
      {"late by 20 ticks", late, 480, 4, 20, true},
      {"late, from tick 0 as asked", late, 480, 4, 0, true, 4, 0},
      {"late after a first note on the beat: the common offset", pickup, 480, 4, 40, true},
      {"the same from tick 0 takes 7 rows a beat", pickup, 480, 7, 0, true, 0, 0},
      {"played eighths", played, 480, 2, 0, true},
      {"quintuplets", fives, 480, 5, 0, true},
      {"a key repeated faster than any grid", repeated, 960, 10, 0, false},
  };
  for (const song_case& c : cases) {
    SCOPED_TRACE(c.what);
    song_data song;
    song.division = c.division;
    song.tracks.emplace_back();
    const bool one_key = c.onsets == repeated;
    for (std::size_t i = 0; i < c.onsets.size(); ++i)
      song.notes.push_back(
          song_note{c.onsets[i], 1, static_cast<std::uint8_t>(one_key ? 48 : 40 + i % 30), 1, 1});
    import_options options;
    options.shift_auto = false;
    options.rows_per_beat = c.asked_rows;
    options.phase = c.asked_phase;
    import_summary summary;
    imported_rows(song, options, &summary);
    EXPECT_EQ(summary.rows_per_beat, c.rows_per_beat);
    EXPECT_EQ(summary.fit.phase, c.phase);
    EXPECT_EQ(summary.fit.keeps, c.keeps);
  }
}

// The score's first row is the grid's first after half a row before tick 0:
// from tick 24 at 2 rows a beat (48 ticks), rows fall at -24, 24, 72, ...,
// and the first is 24, where tick 0 goes (a half going up); from tick 25 it
// is -23, where tick 0 goes, and 72 is two rows on.
TEST(ScoreFromSong, TheFirstRowOfAGridWithAPhase) {
  const struct {
    int phase;
    std::vector<std::string> rows;
  } cases[] = {
      {24, {"C-3", "D-3"}},
      {23, {"C-3", "D-3"}},
      {25, {"C-3", "", "D-3"}},
      {0, {"C-3", "", "D-3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    song_data song;
    song.division = 96;
    song.tracks.emplace_back();
    const std::uint64_t onsets[] = {0, 72};
    for (std::size_t i = 0; i < 2; ++i)
      song.notes.push_back(song_note{onsets[i], 1, static_cast<std::uint8_t>(48 + 2 * i), 1, 1});
    import_options options;
    options.shift_auto = false;
    options.rows_per_beat = 2;
    options.phase = c.phase;
    import_summary summary;
    std::vector<std::string> rows = imported_rows(song, options, &summary);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    EXPECT_EQ(rows, c.rows);
  }
}

// A song of one track and one quarter note at its start, 96 ticks a quarter.
song_data one_note_song() {
  song_data song;
  song.division = 96;
  song.tracks.emplace_back();
  song.notes.push_back(song_note{0, 96, 48, 1, 1});
  return song;
}

// The score written from |song|, |rows_per_beat| rows a beat, unmoved;
// "(not written)" if none was.
std::string score_of(const song_data& song, const char* name, int rows_per_beat) {
  import_options options;
  options.shift_auto = false;
  options.rows_per_beat = rows_per_beat;
  std::FILE* out = std::tmpfile();
  import_summary summary;
  problem why;
  const bool written = write_imported_score(song, name, options, out, &summary, &why);
  const std::string text = text_of(out);
  std::fclose(out);
  return written ? text : "(not written)";
}

// Its first line, a row a beat.
std::string first_line_of(const song_data& song, const char* name) {
  const std::string text = score_of(song, name, 1);
  return text.substr(0, text.find('\n'));
}

// A tempo change between rows: the row it falls inside lasts as long as the
// file makes it, the rows after it take the new tempo.
TEST(ScoreFromSong, TempoChangesBetweenRowsKeepTheirTime) {
  song_data song;
  song.division = 96;
  song.tracks.emplace_back();
  for (std::uint64_t beat = 0; beat < 2; ++beat)
    song.notes.push_back(song_note{beat * 96, 24, 48, 1, 1});
  song.tempos = {{0, 500000}, {50, 250000}, {72, 250001}};
  const std::string text = score_of(song, "song.mid", 4);
  // Row 2 (ticks 48 to 72): 2 ticks at 500000, 22 at 250000, 270833.3 a
  // quarter: 221.538 bpm would come back as 270834, so four decimals; row 3
  // starts at 250001, which needs more than three decimals too.
  EXPECT_EQ(text,
            "song\ttempo 120 bpm, 4 rows per beat\nC-3\tbar 1\n\n\ttempo 221.5385 bpm\n"
            "\ttempo 239.999 bpm\nC-3\nEND\n");
}

// The header is one line: a tab, CR, LF or NUL in the title or the composer
// becomes a blank, so that neither ends the header nor starts a remark.
TEST(ScoreFromSong, HeaderTextOnOneLine) {
  const struct {
    std::string title;
    std::string composer;
    const char* first_line;
  } cases[] = {
      {"Plain", "", "Plain\ttempo 120 bpm, 1 row per beat"},
      {"A\tB", "", "A B\ttempo 120 bpm, 1 row per beat"},
      {"A\rB", "", "A B\ttempo 120 bpm, 1 row per beat"},
      {"A\nB", "", "A B\ttempo 120 bpm, 1 row per beat"},
      {std::string("A\0B", 3), "", "A B\ttempo 120 bpm, 1 row per beat"},
      {"Song", "X\r\nY\tZ", "Song\ttempo 120 bpm, 1 row per beat, by X  Y Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    song_data song = one_note_song();
    song.origin = song_origin::notated_score;
    song.title = c.title;
    song.composer = c.composer;
    EXPECT_EQ(first_line_of(song, "song.musicxml"), c.first_line);
  }
}

// A tempo is written with as many decimals as it takes to come back, up to
// nine: a row whose quarter is 100258.5 microseconds (half a row at each of
// two tempos) comes back as neither whole number at any of them, and keeps
// nine; its neighbours come back at three.
TEST(ScoreFromSong, TempoDecimalsStopAtNine) {
  const struct {
    std::vector<song_tempo> tempos;
    const char* first_line;
  } cases[] = {
      {{{0, 100258}, {48, 100259}}, "song\ttempo 598.452998998 bpm, 1 row per beat"},
      {{{0, 100258}}, "song\ttempo 598.456 bpm, 1 row per beat"},
      {{{0, 100259}}, "song\ttempo 598.45 bpm, 1 row per beat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first_line);
    song_data song = one_note_song();
    song.tempos = c.tempos;
    EXPECT_EQ(first_line_of(song, "song.mid"), c.first_line);
  }
}

}  // namespace
