// The MIDI file reader and writer: notes and how they end, running status,
// tempo and names, delta times and long silences.
#include "midi_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

TEST(MidiReader, NotesAndHowTheyEnd) {
  const struct {
    const char* what;
    std::string events;
    std::vector<std::vector<std::uint64_t>> notes;  // onset, end, key
  } cases[] = {
      {"note-on, then note-off", std::string("\0\x90\x30\x40\x60\x80\x30\0", 8), {{0, 96, 0x30}}},
      {"a note-on of velocity 0 ends the note",
       std::string("\0\x90\x30\x40\x60\x90\x30\0", 8),
       {{0, 96, 0x30}}},
      {"running status carries the note-on",
       std::string("\0\x90\x30\x40\x10\x32\x40\x50\x30\0\0\x32\0", 13),
       {{0, 96, 0x30}, {16, 96, 0x32}}},
      {"overlapping notes of one key end first in, first out",
       std::string("\0\x90\x30\x40\x10\x90\x30\x41\x10\x80\x30\0\x10\x80\x30\0", 16),
       {{0, 32, 0x30}, {16, 48, 0x30}}},
      {"a note never ended ends with its track",
       std::string("\0\x90\x30\x40\x60\xff\x01\0", 8),
       {{0, 96, 0x30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const song_data song = read(midi(c.events));
    ASSERT_EQ(song.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(song.notes[i].onset, c.notes[i][0]);
      EXPECT_EQ(song.notes[i].end(), c.notes[i][1]);
      EXPECT_EQ(song.notes[i].key, c.notes[i][2]);
      EXPECT_EQ(song.notes[i].channel, 1);
    }
  }
}

TEST(MidiReader, EachTrackEndsItsOwnNotes) {
  // Key 0x30 left sounding at the end of track 1, a note-off of it in track 2
  // before track 2 strikes it, and track 3 leaving it sounding again.
  const std::string tracks[] = {
      std::string("\0\x90\x30\x40\0\x90\x32\x40\x60\x80\x32\0", 12),
      std::string("\x10\x80\x30\0\x10\x90\x30\x40\x20\x80\x30\0", 12),
      std::string("\0\x90\x30\x40\x08\xff\x01\0", 8),
  };
  std::string file = std::string("MThd") + be32(6) + std::string("\0\1\0\3\0\x60", 6);
  for (const std::string& t : tracks)
    file += "MTrk" + be32(static_cast<std::uint32_t>(t.size() + 4)) + t +
            std::string("\0\xff\x2f\0", 4);
  const song_data song = read(file);
  const std::vector<std::vector<std::uint64_t>> expected = {
      {0, 96, 0x30, 1},
      {0, 96, 0x32, 1},
      {0, 8, 0x30, 3},
      {32, 64, 0x30, 2}};  // onset, end, key, track
  ASSERT_EQ(song.notes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(song.notes[i].onset, expected[i][0]);
    EXPECT_EQ(song.notes[i].end(), expected[i][1]);
    EXPECT_EQ(song.notes[i].key, expected[i][2]);
    EXPECT_EQ(song.notes[i].track, expected[i][3]);
  }
}

TEST(MidiReader, RunningStatusOutlivesMetaAndSystemEvents) {
  // A data byte right after a meta or system exclusive event is read with the
  // running status before it, as players read it, and counted; at the start
  // of a track, with no status before it, it is damage.
  const struct {
    const char* what;
    std::string events;
    long counted;
    std::uint64_t first;
    std::size_t notes;
  } cases[] = {
      {"after a meta event", std::string("\0\x90\x30\x40\0\xff\x01\0\0\x32\x40", 11), 1, 31, 2},
      {"after a system exclusive event",
       std::string("\0\x90\x30\x40\0\xf0\x01\xf7\0\x32\x40\0\xff\x01\0\0\x34\x40", 18), 2, 31, 3},
      {"after a channel event, as always", std::string("\0\x90\x30\x40\0\x32\x40", 7), 0, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const song_data song = read(midi(c.events));
    EXPECT_EQ(song.notes.size(), c.notes);
    EXPECT_EQ(song.running_after_system, c.counted);
    EXPECT_EQ(song.first_running_after_system, c.first);
    ASSERT_GT(song.notes.size(), 1u);
    EXPECT_EQ(song.notes[1].key, 0x32);
  }
  std::FILE* file = stream_of(midi(std::string("\0\xff\x01\0\0\x32\x40", 7)));
  song_data song;
  problem why;
  EXPECT_FALSE(read_midi(file, &song, &why));
  EXPECT_EQ(why.byte, 27);
  EXPECT_EQ(reading_words(why), "damaged at byte 27: a data byte where an event must start");
  std::fclose(file);
}

TEST(MidiReader, TempoNamesAndListingWithoutNotes) {
  const std::string events = std::string("\0\xff\x03\4Song\0\xff\x51\3\x07\xa1\x20", 15) +
                             std::string("\0\x90\x30\x40\x60\x80\x30\0", 8);
  const song_data song = read(midi(events));
  ASSERT_EQ(song.tempos.size(), 1u);
  EXPECT_EQ(song.tempos[0].microseconds, 500000u);
  EXPECT_EQ(song.tracks[0].name, "Song");
  std::FILE* file = stream_of(midi(events));
  song_data figures;
  problem why;
  ASSERT_TRUE(read_midi(file, &figures, &why, false));
  std::fclose(file);
  EXPECT_TRUE(figures.notes.empty());
  EXPECT_EQ(figures.tracks[0].notes, 1);
  EXPECT_EQ(figures.tracks[0].lowest, 0x30);
}

TEST(MidiWriter, DeltaTimesAndLongSilences) {
  const struct {
    std::uint64_t tick;
    // Seven bits go in each byte, highest first, with the top bit set on all but the last: 0x80
    // becomes 81 00. Four bytes hold at most 0x0FFFFFFF.
    std::string delta;  // as written before the event
  } cases[] = {
      {0, std::string("\0", 1)},
      {0x7F, "\x7f"},
      {0x80, std::string("\x81\x00", 2)},
      {0x3FFF, "\xff\x7f"},
      {0x4000, std::string("\x81\x80\x00", 3)},
      {0x0FFFFFFF, "\xff\xff\xff\x7f"},
      // Past 28 bits: an empty text event bridges the first 0x0FFFFFFF ticks.
      {0x10000000, std::string("\xff\xff\xff\x7f\xff\x01\x00\x01", 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    std::FILE* out = std::tmpfile();
    // A new writer for each case starts at tick 0, so the delta written equals the tick.
    midi_writer w{out};
    const std::uint8_t event[] = {0x90, 0x30, 0x40};
    write_midi_event(&w, c.tick, event, 3);
    EXPECT_EQ(text_of(out), c.delta + "\x90\x30\x40");
    // The length counts a bridging event too: the last case gives 8 + 3 = 11 bytes.
    EXPECT_EQ(w.length, c.delta.size() + 3);
    std::fclose(out);
  }
}

}  // namespace
