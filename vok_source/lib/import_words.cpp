/*
 * Turns the counts and flags of an import into messages, one thing at a time. import_words() picks
 * the case and returns an empty string when there is nothing to tell, so that a caller can ask for
 * each thing in turn and show only what comes back with words. The four kinds of left-out notes
 * that share a sentence take their parts from the left_outs table.
 */
#include "import_words.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Words as printf() makes them.
[[gnu::format(printf, 1, 2)]] std::string words_of(const char* format, ...) {
  // vsnprintf() cuts longer words at 399 characters, so text of unbounded length should not go
  // through here.
  char words[400];
  std::va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(words, sizeof words, format, arguments);
  va_end(arguments);
  return words;
}

const char* plural(long n) { return n == 1 ? "" : "s"; }

std::string capped_words(const musicxml_facts& f) {
  std::string words = words_of("the repeat of bar %ld is played %d times of the %ld written",
                               f.capped_bar, most_repeat_plays, f.capped_times);
  // The first sentence tells of one repeat, so the others are one fewer: 3 capped repeats give
  // "and 2 other repeats", 2 give "and 1 other repeat".
  if (f.capped_repeats > 1)
    words += words_of(", and %ld other repeat%s %d times too", f.capped_repeats - 1,
                      f.capped_repeats > 2 ? "s" : "", most_repeat_plays);
  return words + words_of(" (%d is the most vok plays)", most_repeat_plays);
}

// The notes a notated song leaves out, each told as "N NOUNs left out: it
// is/they are REASON".
const struct left_out {
  import_told what;
  // A pointer to the member, so that one loop can read a different count for each row of the
  // table.
  long musicxml_facts::*count;
  const char* noun;
  const char* one;   // the words before the reason for one note
  const char* many;  // and for more
  const char* reason;
} left_outs[] = {
    {import_told::grace_early, &musicxml_facts::grace_early, "grace note", "it would", "they would",
     "come before the song"},
    {import_told::cue, &musicxml_facts::cue, "cue note", "it is", "they are", "shown, not played"},
    {import_told::unpitched, &musicxml_facts::unpitched, "percussion note", "it has", "they have",
     "no pitch"},
    {import_told::beyond, &musicxml_facts::beyond, "note", "it is", "they are",
     "beyond MIDI's 128 keys"},
};

}  // namespace

std::string import_words(import_told what, const song_data& song, const musicxml_facts& f,
                         const import_summary& s, const import_options& options) {
  // The facts describe a notated song, so no case tells of them unless this holds.
  const bool notated = song.origin == song_origin::notated_score;
  switch (what) {
    case import_told::grid_loses:
      if (notated || s.fit.keeps) return "";
      // A phase of 0 counts as asked for, and so does a number of rows above 0. Only with 0 rows
      // or fewer and a negative phase is the blame put on every grid.
      return words_of(
          "warning: %s the music (90%% of the notes within 30 ms of their row and at most 2%% "
          "merged); --rows-per-beat and --phase set another",
          options.rows_per_beat > 0 || options.phase >= 0 ? "the grid asked for does not keep"
                                                          : "no grid keeps");
    case import_told::off_grid:
      // The counterpart of grid_loses for notated songs. The verb follows the onsets that are off
      // and the noun follows all of them: "1 of 40 onsets lies", "2 of 40 onsets lie".
      if (!notated || s.fit.off <= 0) return "";
      return words_of(
          "warning: at %d %s per beat, %ld of %ld onset%s lie%s more than a tenth of a row off "
          "the grid, the furthest by %.2f of a row; --rows-per-beat sets another",
          s.rows_per_beat, s.rows_per_beat == 1 ? "row" : "rows", s.fit.off,
          static_cast<long>(s.notes), s.notes == 1 ? "" : "s", s.fit.off == 1 ? "s" : "",
          s.fit.furthest);
    case import_told::running_status:
      // Told by the count alone, without asking where the song came from.
      if (song.running_after_system <= 0) return "";
      return words_of(
          "warning: %ld event%s without a status byte right after a meta or system exclusive "
          "event, the first at byte %llu, %s read with the running status before it, as "
          "players do",
          song.running_after_system, plural(song.running_after_system),
          static_cast<unsigned long long>(song.first_running_after_system),
          song.running_after_system == 1 ? "is" : "are");
    case import_told::repeats:
      return repeat_summary(s, options.profile);
    case import_told::replayed_bars:
      // Equal counts are taken to mean that there is nothing to tell; a difference either way is
      // told.
      if (!notated || f.bars == f.written_bars) return "";
      return words_of(
          "the repeats and endings play %ld bar%s of the %ld written (--no-repeats keeps the "
          "written order)",
          f.bars, plural(f.bars), f.written_bars);
    case import_told::capped_repeats:
      return notated && f.capped_repeats > 0 ? capped_words(f) : "";
    case import_told::grace:
      if (!notated || f.grace <= 0) return "";
      return words_of("%ld grace note%s left out: %s no time, so %s no row (--grace plays %s)",
                      f.grace, plural(f.grace), f.grace == 1 ? "it takes" : "they take",
                      f.grace == 1 ? "has" : "have", f.grace == 1 ? "it" : "them");
    case import_told::grace_early:
    case import_told::cue:
    case import_told::unpitched:
    case import_told::beyond:
      // The four cases above share this loop, and the row whose |what| matches gives the words.
      // One cue note reads "1 cue note left out: it is shown, not played", two read "2 cue notes
      // left out: they are shown, not played". A new kind needs both a case label and a row, or it
      // falls through to the empty string.
      for (const left_out& l : left_outs) {
        const long n = f.*l.count;
        if (l.what == what && notated && n > 0)
          return words_of("%ld %s%s left out: %s %s", n, l.noun, plural(n), n == 1 ? l.one : l.many,
                          l.reason);
      }
      return "";
    case import_told::worded_jumps:
      // Joined as strings, a long list of jumps stays whole, where words_of() would cut it.
      if (!notated || f.worded_jumps.empty()) return "";
      return "jumps followed from their words alone: " + f.worded_jumps;
    case import_told::lost_jumps:
      if (!notated || !f.jumps) return "";
      return "warning: a dal segno or to coda has no segno or coda to go to, and is not taken";
  }
  // Each case returns, so this is reached only by a value that is none of the enumerators. With no
  // default label, a compiler can warn when a new one lacks its case.
  return "";
}
