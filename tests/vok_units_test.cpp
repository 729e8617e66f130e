// Unit tests for vok's pairs, each on small byte fixtures written here: the
// MIDI reader and writer, the import's choices, the roll reader (LF and
// CR LF), the picture's text and rows, the fixes, the text shown safely,
// the timing a score's remarks give, and the comparison of rolls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "conversion.h"
#include "file_kind.h"
#include "fixes.h"
#include "lenient_roll.h"
#include "midi_file.h"
#include "midi_import.h"
#include "roll_diff.h"
#include "roll_reader.h"
#include "row_range.h"
#include "score_timing.h"
#include "shown_text.h"
#include "svg.h"

namespace {

// A stream holding |bytes|, read from its start.
std::FILE* stream_of(const std::string& bytes) {
  // The caller closes the stream; a temporary file disappears when it is closed.
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

std::string text_of(std::FILE* file) {
  // Going back to the start also flushes what was written, so the text can be read from a stream
  // that is still open for output. The stream is left at its end.
  std::rewind(file);
  std::string text;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  return text;
}

// MIDI files store numbers with the highest byte first. The braces build the string from four
// characters, so zero bytes are kept.
std::string be32(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

// A MIDI file of one track of |events| (delta times included), |division|
// ticks a beat.
std::string midi(const std::string& events, int division = 96) {
  // The header chunk states 6 bytes: format 0, one track, and the division. The track length
  // counts 4 bytes more than |events| for the end-of-track event added at the end. The events
  // therefore start at byte 22 of the file, which matters to tests that expect a position.
  // Literals with zero bytes need their length given, or they would end at the first one.
  return std::string("MThd") + be32(6) + std::string("\0\0\0\1", 4) +
         std::string{static_cast<char>(division >> 8), static_cast<char>(division)} + "MTrk" +
         be32(static_cast<std::uint32_t>(events.size() + 4)) + events +
         std::string("\0\xff\x2f\0", 4);
}

midi_song read(const std::string& bytes) {
  std::FILE* file = stream_of(bytes);
  midi_song song;
  problem why;
  // An EXPECT, because a function that returns a value cannot use ASSERT; after a failure the song
  // is returned as far as it was filled.
  EXPECT_TRUE(read_midi(file, &song, &why)) << reading_words(why);
  std::fclose(file);
  return song;
}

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
    const midi_song song = read(midi(c.events));
    ASSERT_EQ(song.notes.size(), c.notes.size());
    // Times are sums of the delta times. In the overlapping case the notes start at 0 and 16 and
    // the note-offs come at 32 and 48, so the first note gets 0 to 32 and the second 16 to 48. The
    // note that is never ended takes the 96 ticks up to the end of its track.
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(song.notes[i].onset, c.notes[i][0]);
      EXPECT_EQ(song.notes[i].end(), c.notes[i][1]);
      EXPECT_EQ(song.notes[i].key, c.notes[i][2]);
      // Channels are counted from 1, while the low four bits of the status byte 0x90 are 0.
      EXPECT_EQ(song.notes[i].channel, 1);
    }
  }
}

TEST(MidiReader, RunningStatusEndsAtAMetaEvent) {
  // After a meta event a data byte cannot lean on the note-on before it.
  std::FILE* file = stream_of(midi(std::string("\0\x90\x30\x40\0\xff\x01\0\0\x32\x40", 11)));
  midi_song song;
  problem why;
  EXPECT_FALSE(read_midi(file, &song, &why));
  // Counted from 0: the events start at byte 22, the note-on takes 4 bytes and the empty text
  // event 4 more, byte 30 is a delta time, and 0x32 stands at byte 31.
  EXPECT_EQ(why.byte, 31);
  EXPECT_EQ(why.message, "a data byte where an event must start");
  EXPECT_EQ(reading_words(why), "damaged at byte 31: a data byte where an event must start");
  std::fclose(file);
}

TEST(MidiReader, TempoNamesAndListingWithoutNotes) {
  const std::string events = std::string("\0\xff\x03\4Song\0\xff\x51\3\x07\xa1\x20", 15) +
                             std::string("\0\x90\x30\x40\x60\x80\x30\0", 8);
  const midi_song song = read(midi(events));
  ASSERT_EQ(song.tempos.size(), 1u);
  // The three bytes 07 A1 20 are 500000 microseconds a beat, which is 120 beats a minute.
  EXPECT_EQ(song.tempos[0].microseconds, 500000u);
  EXPECT_EQ(song.tracks[0].name, "Song");
  std::FILE* file = stream_of(midi(events));
  midi_song figures;
  problem why;
  // With false as the last argument the notes are not stored, but the track's figures, such as its
  // count and lowest key, are still gathered.
  ASSERT_TRUE(read_midi(file, &figures, &why, false));
  std::fclose(file);
  EXPECT_TRUE(figures.notes.empty());
  EXPECT_EQ(figures.tracks[0].notes, 1);
  EXPECT_EQ(figures.tracks[0].lowest, 0x30);
}

TEST(MidiWriter, DeltaTimesAndLongSilences) {
  const struct {
    std::uint64_t tick;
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
  // A delta time is written in groups of seven bits, highest first, with the top bit set on all
  // bytes but the last: 0x80 becomes 81 00. Four bytes hold at most 0x0FFFFFFF, so tick 0x10000000
  // needs the bridging event and then a delta of 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    std::FILE* out = std::tmpfile();
    // A new writer for each case, so that the delta time is the tick itself.
    midi_writer w{out};
    const std::uint8_t event[] = {0x90, 0x30, 0x40};
    write_midi_event(&w, c.tick, event, 3);
    EXPECT_EQ(text_of(out), c.delta + "\x90\x30\x40");
    // The length counts every byte written, delta times and bridging events included: 8 + 3 = 11
    // in the last case.
    EXPECT_EQ(w.length, c.delta.size() + 3);
    std::fclose(out);
  }
}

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
  // Skips the header line, which is not a row.
  std::size_t start = text.find('\n') + 1;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line == "END") break;
    // Without a tab, find() gives npos and the whole line is kept. A line that is empty before its
    // tab is a rest and stays in the list as an empty string.
    rows.push_back(line.substr(0, line.find('\t')));
  }
  return rows;
}

TEST(MidiImport, FoldOrDropNotesOutOfRange) {
  // Keys 48 (C-3) and 84 (C-6, out of range) at once, 1 row a beat, no shift.
  const midi_song song =
      read(midi(std::string("\0\x90\x30\x40\0\x90\x54\x40\x60\x80\x30\0\0\x80\x54\0", 16)));
  import_options options;
  options.shift_auto = false;
  options.rows_per_beat = 1;
  import_summary summary;
  // Key 84 goes down by whole octaves until it fits: 72 is still too high, 60 is C-4, the top of
  // the range. Both notes last the same beat, so they share one row.
  EXPECT_EQ(imported_rows(song, options, &summary), (std::vector<std::string>{"C-3C-4"}));
  EXPECT_EQ(summary.folded, 1);
  options.fold = false;
  EXPECT_EQ(imported_rows(song, options, &summary), (std::vector<std::string>{"C-3"}));
  EXPECT_EQ(summary.dropped, 1);
}

TEST(MidiImport, BarsAreNumberedOneByOne) {
  // The denominator is stored as a power of two, so 3 and 2 mean 3/4.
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
  // Seven beats at one row a beat make bars of three rows, so the remarks fall on rows 1, 4 and 7,
  // and the last bar is incomplete. Rows between them carry no remark.
  EXPECT_NE(text.find("C-3\tbar 1\nC-3\nC-3\nC-3\tbar 2\nC-3\nC-3\nC-3\tbar 3\n"),
            std::string::npos)
      << text;
}

TEST(RollReader, LfAndCrLfAlikeAndDamageFound) {
  const struct {
    const char* what;
    std::string roll;
    long rows;
    long errors;
  } cases[] = {
      {"LF", "VOK,1.1\nT\n@@@@@\nA@@@@\n@@A@@\nEND\n", 2, 0},
      {"CR LF", "VOK,1.1\r\nT\r\n@@@@@\r\nA@@@@\r\n@@A@@\r\nEND\r\n", 2, 0},
      {"a row too short", "VOK,1.1\nT\n@@@@@\nA@@\nEND\n", 0, 1},
      {"no END", "VOK,1.1\nT\n@@@@@\nA@@@@\n", 1, 1},
      {"not a roll", "T\nC-2\nEND\n", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* file = stream_of(c.roll);
    roll_reader roll;
    start_roll(&roll, file, "r.vok", count_only);
    char row[row_length];
    long rows = 0;
    while (next_roll_row(&roll, row)) ++rows;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(roll.counts.errors, c.errors);
    // The header is compared only for rolls without errors; for the others the same value stands
    // on both sides.
    EXPECT_EQ(std::string(roll.header), c.errors == 0 ? "T" : std::string(roll.header));
    std::fclose(file);
  }
}

std::string picture(const std::string& roll, const row_range& range) {
  std::FILE* file = stream_of(roll);
  const roll_summary summary = summarize_roll(file, "r.vok", count_only);
  std::FILE* out = std::tmpfile();
  // The file is handed over where summarize_roll() left it, with no rewind in between, so drawing
  // must find the first row by itself.
  draw_picture(file, "r.vok", summary, range, out);
  std::string svg = text_of(out);
  std::fclose(out);
  std::fclose(file);
  return svg;
}

TEST(Picture, TitleEscapedAndRowsChosen) {
  const std::string roll = "VOK,1.1\nA <b>&\x1b\"\nA@@@@\n@@@@@\n";
  // The four characters special to XML become entities. The escape character cannot appear in XML
  // 1.0 even as an entity, so U+FFFD, in UTF-8 the bytes EF BF BD, takes its place.
  EXPECT_NE(picture("VOK,1.1\nA <b>&\x1b\"\n@@@@@\nEND\n", row_range())
                .find("<title>A &lt;b&gt;&amp;\xEF\xBF\xBD&quot;</title>"),
            std::string::npos);
  const std::string rows = "VOK,1.1\nT\n@@@@@\nA@@@@\n@A@@@\n@@A@@\nEND\n";
  const std::string all = picture(rows, row_range());
  // C-2, F#2 and C-3, a row apart: one path, each dot placed from the last.
  EXPECT_NE(all.find("<path data-row=\"1\" d=\"M136 70h0m96 12h0m96 12h0\"/>"), std::string::npos);
  row_range second;
  ASSERT_TRUE(parse_row_range("2:2", &second));
  // A chosen row is drawn at the top of the picture, at height 70 like row 1 before, but keeps its
  // own number in data-row.
  const std::string one = picture(rows, second);
  EXPECT_NE(one.find("<path data-row=\"2\" d=\"M232 70h0\"/>"), std::string::npos);
  // Searching on from just behind the first path finds no second one, so no other row was drawn.
  EXPECT_EQ(one.find("<path", one.find("<path") + 1), std::string::npos);
  EXPECT_NE(one.find("data-rows=\"1\" data-first-row=\"2\""), std::string::npos);
}

// A path covers at most eight rows. Row 9 lies 8 rows of 12 below row 1, at 70 + 96 = 166. From
// row 10 to the note in row 13 it is 3 rows, 36 down, and from C-2 to F#3 it is 18 semitones of 16
// each, 288 across.
TEST(Picture, APathForTheRowsBetweenTwoRowNumbers) {
  std::string rows = "VOK,1.1\nT\n@@@@@\n";
  for (int i = 0; i < 10; ++i) rows += "A@@@@\n";
  rows += "@@@@@\n@@@@@\n@@@A@\nEND\n";  // two rests, then F#3 in row 13
  const std::string many = picture(rows, row_range());
  const std::string step = "m0 12h0";
  std::string first_eight = "<path data-row=\"1\" d=\"M136 70h0";
  for (int i = 1; i < 8; ++i) first_eight += step;
  EXPECT_NE(many.find(first_eight + "\"/>"), std::string::npos);
  // Row 9 starts anew, from where it lies; the rests are a longer move down.
  EXPECT_NE(many.find("<path data-row=\"9\" d=\"M136 166h0m0 12h0m288 36h0\"/>"),
            std::string::npos);
  row_range later;
  // Paths break by the row's number in the roll, not by its place in the range: rows 7 and 8 share
  // one path, and row 9 starts another two rows lower, at 70 + 24 = 94.
  ASSERT_TRUE(parse_row_range("7:9", &later));
  const std::string some = picture(rows, later);
  EXPECT_NE(some.find("<path data-row=\"7\" d=\"M136 70h0m0 12h0\"/>"), std::string::npos);
  EXPECT_NE(some.find("<path data-row=\"9\" d=\"M136 94h0\"/>"), std::string::npos);
}

// The roll drawn while a score has errors: every row, the unknown tokens left
// out and their rows named. Each gives the roll that vok_compiler makes of
// the score written without them.
TEST(LenientRoll, RowsAsFarAsTheyGo) {
  const struct {
    const char* score;
    std::vector<long> faulty;
    long rows;
    const char* same_as;  // a score without errors of the same roll
  } cases[] = {
      {"T\nC-2\nH-2C-2\nEND\n", {2}, 2, "T\nC-2\nC-2\nEND\n"},
      {"T\nC-2\nTRANSPOSE,99\nC-2\n", {}, 2, "T\nC-2\nC-2\nEND\n"},
      {"T\nTRANSPOSE,2\nA#3\nC-2x\nEND\nC-2\n", {2}, 2, "T\nC-4\nD-2\nEND\n"},
      {"T\n\nEND\n", {}, 1, "T\n\nEND\n"},
      {"END\nC-2\n", {}, 0, "END\n"},
      {"Tune\tremark\nC-2E-2\nTRANSPOSE,3\nBb1\nxxxG#3\n\nEND\n",
       {},
       4,
       "Tune\tremark\nC-2E-2\nTRANSPOSE,3\nBb1\nxxxG#3\n\nEND\n"},
  };
  for (const auto& c : cases) {
    std::FILE* score = stream_of(c.score);
    std::FILE* roll = std::tmpfile();
    std::vector<long> faulty;
    EXPECT_EQ(write_lenient_roll(score, roll, &faulty), c.rows) << c.score;
    EXPECT_EQ(faulty, c.faulty) << c.score;
    std::FILE* clean = stream_of(c.same_as);
    std::FILE* converted = std::tmpfile();
    conversion conversion_of_clean;
    ASSERT_TRUE(convert(&conversion_of_clean, clean, converted)) << c.same_as;
    // Both rolls must agree byte for byte, which also shows that a missing END line in the score
    // still gives a complete roll.
    EXPECT_EQ(text_of(roll), text_of(converted)) << c.score;
    for (std::FILE* f : {score, roll, clean, converted}) std::fclose(f);
  }
}

TEST(RowRange, WhatItReads) {
  const struct {
    const char* text;
    bool good;
    long first;
    long last;
  } cases[] = {{"2:5", true, 2, 5},  {"3:", true, 3, -1},  {":4", true, 1, 4},   {"7", true, 7, 7},
               {"5:2", false, 0, 0}, {"0:3", false, 0, 0}, {"a:b", false, 0, 0}, {"", false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    row_range range;
    EXPECT_EQ(parse_row_range(c.text, &range), c.good);
    // The range is looked at only when the text was accepted. Rows count from 1, so "0:3" is
    // refused, and a last row of -1 means up to the end.
    if (c.good) {
      EXPECT_EQ(range.first, c.first);
      EXPECT_EQ(range.last, c.last);
    }
  }
}

TEST(Fixes, EditsMadeFromTheEndOfEachLine) {
  const struct {
    const char* what;
    std::string text;
    std::vector<edit> fixes;
    std::string fixed;
  } cases[] = {
      {"a letter and an insertion on one line",
       "T\nc2E-2\n",
       {{2, 1, 2, "C"}, {2, 2, 2, "-"}},
       "T\nC-2E-2\n"},
      {"blanks removed", "T\nC-2  E-2 \n", {{2, 4, 6, ""}, {2, 9, 10, ""}}, "T\nC-2E-2\n"},
      {"overlapping edits: the one further left is left out",
       "T\nabc\n",
       {{2, 1, 3, "x"}, {2, 2, 4, "y"}},
       "T\nay\n"},
      {"END added after a last line without a line end",
       "T\nC-2",
       {{0, 0, 0, "END"}},
       "T\nC-2\nEND\n"},
      {"END added in CR LF", "T\r\nC-2\r\n", {{0, 0, 0, "END"}}, "T\r\nC-2\r\nEND\r\n"},
      {"lone CR line ends", "T\rC-2\rEND\r", {{0, 0, 0, "lone CR"}}, "T\nC-2\nEND\n"},
      {"an edit past the line is left", "T\nC-2\n", {{2, 9, 10, "x"}}, "T\nC-2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(apply_fixes(c.text, c.fixes), c.fixed);
  }
}

TEST(ShownText, ControlCharactersEscapedTextKept) {
  EXPECT_EQ(shown("plain"), "plain");
  EXPECT_EQ(shown("\x1b[31mred"), "\\x1B[31mred");
  EXPECT_EQ(shown("a\tb\x7f"), "a\\x09b\\x7F");
  EXPECT_EQ(shown("Ода \xe2\x99\xaa"), "Ода \xe2\x99\xaa");
  // The literal is split because a hex escape takes every hex digit that follows and would swallow
  // the 2. The two bytes are valid UTF-8, yet are escaped, since they encode a control character.
  EXPECT_EQ(shown("\xc2\x9b"
                  "2J"),
            "\\xC2\\x9B2J");  // a C1 control, CSI
  // Neither byte is valid UTF-8 here: FF never occurs in it, and C3 lacks the byte that should
  // follow.
  EXPECT_EQ(shown("\xff\xc3"), "\\xFF\\xC3");
  EXPECT_TRUE(is_utf8("Spår"));
  EXPECT_FALSE(is_utf8("Sp\xe5r"));
}

TEST(ScoreTiming, TempoRowsAndBarsFromRemarks) {
  std::FILE* score = stream_of(
      "Song\ttempo 90 bpm, 2 rows per beat\nC-2\tbar 1\nTRANSPOSE,2\nD-2\n\tbar 2, tempo 120 bpm\n"
      "E-2\nEND\nC-2\ttempo 60 bpm\n");
  const timing t = timing_of_score(score);
  std::fclose(score);
  EXPECT_TRUE(t.stated);
  EXPECT_EQ(t.rows_per_beat, 2);
  // The tempo after END is not read, so there are two. Rows count from 0 here, and neither the
  // header nor the TRANSPOSE line is one: C-2 is row 0, D-2 row 1, and the rest with the second
  // tempo row 2. The header's tempo applies from row 0.
  ASSERT_EQ(t.tempos.size(), 2u);
  EXPECT_EQ(t.tempos[0].row, 0);
  EXPECT_DOUBLE_EQ(t.tempos[0].bpm, 90);
  EXPECT_EQ(t.tempos[1].row, 2);
  EXPECT_DOUBLE_EQ(t.tempos[1].bpm, 120);
  ASSERT_EQ(t.bars.size(), 2u);
  EXPECT_EQ(t.bars[1].row, 2);
  EXPECT_EQ(t.bars[1].bar, 2);
}

// Called for each differing row; |context| must point to the int that is counted up.
void count(void* context, const row_difference&) { ++*static_cast<int*>(context); }

TEST(RollDiff, RowsChangedAddedAndNotes) {
  std::FILE* a = stream_of("VOK,1.1\nT\n@@@@@\nA@@@@\n@A@@@\nEND\n");
  std::FILE* b = stream_of("VOK,1.1\nU\n@@@@@\nA@@@@\n@B@@@\nA@@@@\nEND\n");
  int differing = 0;
  const roll_difference d = diff_rolls(a, "a", b, "b", timing(), count, &differing);
  std::fclose(a);
  std::fclose(b);
  // The callback runs for the changed row and for the row only b has, but not for the differing
  // headers. The change from A to B takes one note away and adds one, and the extra row adds
  // another: 2 added, 1 removed.
  EXPECT_EQ(differing, 2);
  EXPECT_EQ(d.changed, 1);
  EXPECT_EQ(d.only_b, 1);
  EXPECT_EQ(d.notes_added, 2);
  EXPECT_EQ(d.notes_removed, 1);
  EXPECT_EQ(d.header_a, "T");
  EXPECT_EQ(d.header_b, "U");
  EXPECT_FALSE(d.same());
}

TEST(FileKind, FirstBytesThenTheName) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string head;
    std::string name;
    file_kind kind;
  } cases[] = {
      {std::string("MThd\0\0\0\x06", 8), "song.xml", file_kind::midi},
      {"PK\x03\x04rest", "song.mid", file_kind::mxl},
      {"<?xml version=\"1.0\"?>\n<score-partwise version=\"4.0\">", "song", file_kind::musicxml},
      {bom + " \r\n<score-timewise>", "", file_kind::musicxml},
      {"<html><body>", "page.htm", file_kind::other_xml},
      {"<html><body>", "page.XML", file_kind::musicxml},
      {"<score-partwisex>", "a", file_kind::other_xml},
      {"VOK,1.1\nTune\n@@@@@\n", "tune.txt", file_kind::roll},
      {"VOK,2.0\r\n", "", file_kind::roll},
      {"Ode\nC-2\nEND\n", "ode.txt", file_kind::none},
      {"Ode\nC-2\nEND\n", "ode.MXL", file_kind::mxl},
      {"Ode\nC-2\nEND\n", "ode.musicxml", file_kind::musicxml},
      {"Ode\nC-2\nEND\n", ".xml", file_kind::none},  // a name that is only the suffix
      {"MTh", "", file_kind::none},
      {"", "", file_kind::none},
  };
  // The first bytes win over the name, so a file starting with PK is mxl even when called
  // song.mid. The name decides when the bytes say nothing or show XML of another kind, and its
  // suffix is matched in either case. A root element must match as a whole word: score-partwisex
  // does not. The kinds are compared as int so that a failure prints plain numbers.
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int>(kind_of_file(c.head.data(), c.head.size(), c.name)),
              static_cast<int>(c.kind))
        << c.head.substr(0, 12) << " named " << c.name;
}

}  // namespace
