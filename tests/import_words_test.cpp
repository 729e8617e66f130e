// The words of what vok import tells, the same for the command and the
// page: each thing told in the singular and the plural, and only where there
// is something to tell.
#include "import_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What an import read and wrote, as the words are made from it.
struct situation {
  song_data song;
  musicxml_facts facts;
  // The braces value-initialise the summary, since a situation is a plain local in the loop below.
  // Cases rely on the counts they leave alone being zero: the one that sets a single dropped
  // repeat expects no words about moved ones.
  import_summary summary{};
  // Setting either rows_per_beat or phase here turns "no grid keeps the music" into "the grid
  // asked for does not".
  import_options options;
};

// Each case asks for one kind of message about one situation, so other facts that happen to be set
// cannot add words to the answer. Pairs of cases differ in a single count or in the origin, which
// pins down both the grammar and the condition for saying anything.
TEST(ImportWords, EachThingToldInItsWords) {
  // (what is told, of a notated song or not, what makes it so, the words)
  const struct {
    import_told what;
    // The origin decides whether some kinds are told at all. A grid that loses music is told of a
    // MIDI file and not of a notated score, onsets off the grid the other way round, and running
    // status and repeats of both.
    bool notated;
    // A plain function pointer is enough because the lambdas capture nothing; each one changes the
    // fresh situation the loop hands it.
    void (*set)(situation*);
    // An empty string means that nothing is told. The comparison is of the whole text, so the 500
    // characters of one worded_jumps case must come back uncut.
    std::string words;
  } cases[] = {
      {import_told::grid_loses, false, [](situation* s) { s->summary.fit.keeps = false; },
       "warning: no grid keeps the music (90% of the notes within 30 ms of their row and at "
       "most 2% merged); --rows-per-beat and --phase set another"},
      {import_told::grid_loses, false,
       [](situation* s) {
         s->summary.fit.keeps = false;
         s->options.rows_per_beat = 4;
       },
       "warning: the grid asked for does not keep the music (90% of the notes within 30 ms of "
       "their row and at most 2% merged); --rows-per-beat and --phase set another"},
      {import_told::grid_loses, false,
       [](situation* s) {
         s->summary.fit.keeps = false;
         // A phase of 0 counts as asked for, so an option left unset has to stay distinct from one
         // set to zero.
         s->options.phase = 0;
       },
       "warning: the grid asked for does not keep the music (90% of the notes within 30 ms of "
       "their row and at most 2% merged); --rows-per-beat and --phase set another"},
      {import_told::grid_loses, false, [](situation* s) { s->summary.fit.keeps = true; }, ""},
      {import_told::grid_loses, true, [](situation* s) { s->summary.fit.keeps = false; }, ""},
      {import_told::off_grid, true,
       [](situation* s) {
         // One row, one onset and one note put every counted word in the singular, down to the
         // verb "lies"; the next case has the plurals.
         s->summary.rows_per_beat = 1;
         s->summary.fit.off = 1;
         s->summary.notes = 1;
         s->summary.fit.furthest = 0.25;
       },
       "warning: at 1 row per beat, 1 of 1 onset lies more than a tenth of a row off the grid, "
       "the furthest by 0.25 of a row; --rows-per-beat sets another"},
      {import_told::off_grid, true,
       [](situation* s) {
         s->summary.rows_per_beat = 4;
         s->summary.fit.off = 2;
         s->summary.notes = 30;
         // The distance is printed with two decimals, so 0.5 reads 0.50.
         s->summary.fit.furthest = 0.5;
       },
       "warning: at 4 rows per beat, 2 of 30 onsets lie more than a tenth of a row off the "
       "grid, the furthest by 0.50 of a row; --rows-per-beat sets another"},
      {import_told::off_grid, true, [](situation* s) { s->summary.fit.off = 0; }, ""},
      {import_told::off_grid, false, [](situation* s) { s->summary.fit.off = 2; }, ""},
      {import_told::running_status, false,
       [](situation* s) {
         s->song.running_after_system = 1;
         s->song.first_running_after_system = 40;
       },
       "warning: 1 event without a status byte right after a meta or system exclusive event, "
       "the first at byte 40, is read with the running status before it, as players do"},
      {import_told::running_status, true,
       [](situation* s) {
         s->song.running_after_system = 3;
         // This offset is above 4294967295, the largest 32-bit value, so both the field and its
         // formatting need a wider type.
         s->song.first_running_after_system = 5000000000;
       },
       "warning: 3 events without a status byte right after a meta or system exclusive event, "
       "the first at byte 5000000000, are read with the running status before it, as players "
       "do"},
      {import_told::running_status, false, [](situation*) {}, ""},
      {import_told::repeats, false,
       [](situation* s) {
         // The total in the words is the sum of the two counts, 2 + 1 = 3. A count of zero drops
         // its part of the sentence, as the next case shows with one dropped and none moved.
         s->summary.repeats_moved = 2;
         s->summary.repeats_dropped = 1;
       },
       "3 notes struck again too soon: 2 moved a row later, 1 dropped (the comb needs 4 mm)"},
      {import_told::repeats, true, [](situation* s) { s->summary.repeats_dropped = 1; },
       "1 note struck again too soon: 1 dropped (the comb needs 4 mm)"},
      {import_told::repeats, false, [](situation*) {}, ""},
      {import_told::replayed_bars, true,
       [](situation* s) {
         // bars counts what is played and written_bars what stands in the score. Playing fewer
         // than are written is told just as playing more is; two equal counts, as in the third
         // case, give no words.
         s->facts.bars = 1;
         s->facts.written_bars = 2;
       },
       "the repeats and endings play 1 bar of the 2 written (--no-repeats keeps the written "
       "order)"},
      {import_told::replayed_bars, true,
       [](situation* s) {
         s->facts.bars = 24;
         s->facts.written_bars = 16;
       },
       "the repeats and endings play 24 bars of the 16 written (--no-repeats keeps the written "
       "order)"},
      {import_told::replayed_bars, true,
       [](situation* s) {
         s->facts.bars = 16;
         s->facts.written_bars = 16;
       },
       ""},
      {import_told::capped_repeats, true,
       [](situation* s) {
         // The words name the first capped repeat by its bar and its written count. Further ones
         // are only counted, as capped_repeats less one: 2 gives "1 other repeat" and 3 gives "2
         // other repeats".
         s->facts.capped_repeats = 1;
         s->facts.capped_bar = 3;
         s->facts.capped_times = 40;
       },
       "the repeat of bar 3 is played 16 times of the 40 written (16 is the most vok plays)"},
      {import_told::capped_repeats, true,
       [](situation* s) {
         s->facts.capped_repeats = 2;
         s->facts.capped_bar = 3;
         s->facts.capped_times = 40;
       },
       "the repeat of bar 3 is played 16 times of the 40 written, and 1 other repeat 16 times "
       "too (16 is the most vok plays)"},
      {import_told::capped_repeats, true,
       [](situation* s) {
         s->facts.capped_repeats = 3;
         s->facts.capped_bar = 1;
         // 17 is the smallest written count above the 16 that are played.
         s->facts.capped_times = 17;
       },
       "the repeat of bar 1 is played 16 times of the 17 written, and 2 other repeats 16 times "
       "too (16 is the most vok plays)"},
      {import_told::grace, true, [](situation* s) { s->facts.grace = 1; },
       "1 grace note left out: it takes no time, so has no row (--grace plays it)"},
      {import_told::grace, true, [](situation* s) { s->facts.grace = 2; },
       "2 grace notes left out: they take no time, so have no row (--grace plays them)"},
      {import_told::grace_early, true, [](situation* s) { s->facts.grace_early = 1; },
       "1 grace note left out: it would come before the song"},
      {import_told::grace_early, true, [](situation* s) { s->facts.grace_early = 2; },
       "2 grace notes left out: they would come before the song"},
      {import_told::cue, true, [](situation* s) { s->facts.cue = 1; },
       "1 cue note left out: it is shown, not played"},
      {import_told::cue, true, [](situation* s) { s->facts.cue = 7; },
       "7 cue notes left out: they are shown, not played"},
      {import_told::unpitched, true, [](situation* s) { s->facts.unpitched = 1; },
       "1 percussion note left out: it has no pitch"},
      {import_told::unpitched, true, [](situation* s) { s->facts.unpitched = 2; },
       "2 percussion notes left out: they have no pitch"},
      {import_told::beyond, true, [](situation* s) { s->facts.beyond = 1; },
       "1 note left out: it is beyond MIDI's 128 keys"},
      {import_told::beyond, true, [](situation* s) { s->facts.beyond = 2; },
       "2 notes left out: they are beyond MIDI's 128 keys"},
      {import_told::worded_jumps, true,
       [](situation* s) { s->facts.worded_jumps = "'D.C.' in bar 8"; },
       "jumps followed from their words alone: 'D.C.' in bar 8"},
      {import_told::worded_jumps, true,
       [](situation* s) { s->facts.worded_jumps = std::string(500, 'x'); },
       "jumps followed from their words alone: " + std::string(500, 'x')},
      {import_told::lost_jumps, true, [](situation* s) { s->facts.jumps = true; },
       "warning: a dal segno or to coda has no segno or coda to go to, and is not taken"},
      {import_told::lost_jumps, true, [](situation*) {}, ""},
      // A MIDI file has no facts of a notated song to tell.
      {import_told::grace, false, [](situation* s) { s->facts.grace = 2; }, ""},
      {import_told::lost_jumps, false, [](situation* s) { s->facts.jumps = true; }, ""},
      {import_told::capped_repeats, false, [](situation* s) { s->facts.capped_repeats = 1; }, ""},
      {import_told::replayed_bars, false, [](situation* s) { s->facts.bars = 3; }, ""},
      {import_told::grace_early, false, [](situation* s) { s->facts.grace_early = 2; }, ""},
      {import_told::cue, false, [](situation* s) { s->facts.cue = 2; }, ""},
      {import_told::unpitched, false, [](situation* s) { s->facts.unpitched = 2; }, ""},
      {import_told::beyond, false, [](situation* s) { s->facts.beyond = 2; }, ""},
      // Nothing left out, nothing told.
      {import_told::grace_early, true, [](situation*) {}, ""},
      {import_told::cue, true, [](situation*) {}, ""},
      {import_told::unpitched, true, [](situation*) {}, ""},
      {import_told::beyond, true, [](situation*) {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    // Several cases expect empty words, which makes the first trace blank, so the number of the
    // kind tells them apart.
    SCOPED_TRACE(static_cast<int>(c.what));
    // A new situation for each case keeps the counts of one from reaching the next.
    situation s;
    // The grid is taken to keep the music unless a case says otherwise. This has to come before
    // c.set, which would otherwise have its false overwritten.
    s.summary.fit.keeps = true;
    s.song.origin = c.notated ? song_origin::notated_score : song_origin::midi_file;
    c.set(&s);
    EXPECT_EQ(import_words(c.what, s.song, s.facts, s.summary, s.options), c.words);
  }
}

}  // namespace
