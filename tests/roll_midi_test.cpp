// The MIDI file of a roll, read back by vok's own MIDI reader: a note a
// row for each hole, or one for a run of rows when held, the tempo changes
// at their rows, the instrument, the track's name and its length.
#include "roll_midi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "midi_file.h"
#include "roll_output.h"
#include "score_timing.h"

namespace {

// The MIDI file of the roll of |score|, its length as counted checked.
std::string midi_of(const std::string& score, const export_options& options, const timing& time,
                    const std::string& header = "T") {
  std::FILE* roll = stream_of(roll_of(score));
  const std::uint64_t length = roll_midi_length(roll, "r.vok", header, options, time);
  std::FILE* out = std::tmpfile();
  EXPECT_TRUE(write_roll_midi(roll, "r.vok", header, options, time, length, out));
  std::string bytes = text_of(out);
  std::fclose(out);
  std::fclose(roll);
  EXPECT_EQ(bytes.size(), 22 + length);
  EXPECT_EQ(bytes.substr(14, 8), "MTrk" + be32(static_cast<std::uint32_t>(length)));
  return bytes;
}

// Each note as "KEY@ONSET+LENGTH", the key counted from G-1.
std::vector<std::string> notes_of(const song_data& song) {
  std::vector<std::string> notes;
  for (const song_note& n : song.notes)
    notes.push_back(std::to_string(n.key - lowest_midi_key) + "@" + std::to_string(n.onset) + "+" +
                    std::to_string(n.length));
  return notes;
}

timing plain_timing(int rows_per_beat = 1) {
  timing t;
  t.rows_per_beat = rows_per_beat;
  t.tempos = {{0, 100}};
  return t;
}

TEST(RollMidi, ANoteARowForEachHole) {
  // C-2 is note 5, E-2 note 9; G-1 and C-4 the ends of the range.
  const std::string score = "T\nC-2\nC-2E-2\n\nG-1C-4\nEND\n";
  export_options options;
  const song_data song = read(midi_of(score, options, plain_timing()));
  EXPECT_EQ(song.format, 0);
  EXPECT_EQ(song.division, 96);
  EXPECT_EQ(notes_of(song),
            (std::vector<std::string>{"5@0+96", "5@96+96", "9@96+96", "0@288+96", "29@288+96"}));
  for (const song_note& n : song.notes) EXPECT_EQ(n.channel, 1);
  ASSERT_EQ(song.tracks.size(), 1U);
  EXPECT_EQ(song.tracks[0].name, "T");
}

TEST(RollMidi, HeldNotesSoundOnceForTheirRun) {
  export_options options;
  options.held = true;
  const std::string score = "T\nC-2\nC-2E-2\nC-2\n\nC-2\nE-2\nEND\n";
  EXPECT_EQ(notes_of(read(midi_of(score, options, plain_timing()))),
            (std::vector<std::string>{"5@0+288", "9@96+96", "5@384+96", "9@480+96"}));
  // A note held to the last row ends with it.
  EXPECT_EQ(notes_of(read(midi_of("T\nC-2\nC-2\nEND\n", options, plain_timing()))),
            (std::vector<std::string>{"5@0+192"}));
  options.held = false;
  EXPECT_EQ(notes_of(read(midi_of("T\nC-2\nC-2\nEND\n", options, plain_timing()))),
            (std::vector<std::string>{"5@0+96", "5@96+96"}));
}

TEST(RollMidi, TemposAtTheirRows) {
  export_options options;
  const std::string score = "T\nC-2\nC-2\nC-2\nEND\n";  // three rows
  const struct {
    const char* what;
    std::vector<tempo_change> tempos;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> read;
  } cases[] = {
      {"one", {{0, 100}}, {{0, 600000}}},
      {"a change at the second row", {{0, 120}, {1, 60}}, {{0, 500000}, {96, 1000000}}},
      {"a change at the last row", {{0, 120}, {2, 90}}, {{0, 500000}, {192, 666667}}},
      {"a change where the rows end", {{0, 120}, {3, 90}}, {{0, 500000}, {288, 666667}}},
      {"a change past the end: not written", {{0, 120}, {4, 90}}, {{0, 500000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    timing t = plain_timing(2);
    t.tempos = c.tempos;
    const song_data song = read(midi_of(score, options, t));
    EXPECT_EQ(song.division, 192);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> tempos;
    for (const song_tempo& m : song.tempos) tempos.emplace_back(m.tick, m.microseconds);
    EXPECT_EQ(tempos, c.read);
  }
}

TEST(RollMidi, TheInstrumentAndTheName) {
  const std::string score = "T\nC-2\nEND\n";
  const struct {
    int program;
    std::string header;
  } cases[] = {{1, "T"}, {128, "Ode"}, {11, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    export_options options;
    options.program = c.program;
    const std::string bytes = midi_of(score, options, plain_timing(), c.header);
    // After the track's name, if any: the program change at time 0.
    const std::string name_event =
        c.header.empty()
            ? ""
            : std::string("\0\xff\x03", 3) + static_cast<char>(c.header.size()) + c.header;
    EXPECT_EQ(bytes.substr(22, name_event.size() + 3),
              name_event + std::string("\0\xc0", 2) + static_cast<char>(c.program - 1));
    const song_data song = read(bytes);
    ASSERT_EQ(song.tracks.size(), 1U);
    EXPECT_EQ(song.tracks[0].name, c.header);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\xff\x2f\0", 3));
  }
}

TEST(RollMidi, TheTrackByteForByte) {
  export_options options;
  const std::string bytes = midi_of("T\nC-2\nEND\n", options, plain_timing());
  EXPECT_EQ(bytes.substr(0, 14), std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14));
  // The name, the instrument, 600,000 microseconds a beat, C-2 (key 36)
  // from 0 to 96 and the end of the track.
  EXPECT_EQ(bytes.substr(22), std::string("\0\xff\x03\x01T"
                                          "\0\xc0\0"
                                          "\0\xff\x51\x03\x09\x27\xc0"
                                          "\0\x90\x24\x64"
                                          "\x60\x80\x24\x40"
                                          "\0\xff\x2f\0",
                                          27));
}

TEST(RollMidi, AnEmptyRoll) {
  export_options options;
  const song_data song = read(midi_of("T\nEND\n", options, plain_timing()));
  EXPECT_TRUE(song.notes.empty());
  ASSERT_EQ(song.tempos.size(), 1U);
  EXPECT_EQ(song.tempos[0].tick, 0U);
}

}  // namespace
