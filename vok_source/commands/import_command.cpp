/*
 * Turns a MIDI or MusicXML file into a score, or lists what is in it. read_song() picks the reader
 * by content and fills one song_data, whatever the format; from there the choice of tracks or
 * parts, the writing and the reports share one path, with song.origin deciding where they part.
 * The song is wholly in memory before the output is opened, and the messages about the fit wait
 * until the output is complete, so a failed import reports its error alone.
 */
#include "import_command.h"

#include <cstdio>
#include <cstring>

#include "exit_status.h"
#include "file_kind.h"
#include "import_words.h"
#include "input_file.h"
#include "midi_file.h"
#include "musicxml.h"
#include "mxl_file.h"
#include "output_file.h"
#include "score_from_song.h"
#include "shown_text.h"
#include "zip_archive.h"

namespace {

// Reads all of |file|, up to |limit| bytes, into |text|.
bool read_all(std::FILE* file, std::size_t limit, std::string* text, problem* why) {
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Checked before appending, so |text| never holds more than |limit| bytes; a file of exactly
    // |limit| bytes passes. The shift by 20 turns bytes into MiB: 1048576 becomes 1.
    if (text->size() + got > limit) {
      why->message = "larger than " + std::to_string(limit >> 20) + " MiB, more than a score needs";
      return false;
    }
    text->append(chunk, got);
  }
  // A zero from fread() means either the end or an error, and only ferror() tells them apart.
  if (std::ferror(file)) {
    why->message = "cannot be read";
    return false;
  }
  return true;
}

// Reads the song open as |in|: a MIDI file, or MusicXML, plain or
// compressed, told apart by their first bytes (by the name where those are
// neither's).
bool read_song(input_file* in, const import_options& options, song_data* song,
               musicxml_facts* facts, problem* why) {
  char head[4096];
  const std::size_t got = std::fread(head, 1, sizeof head, in->file);
  // The bytes looked at must be given back, since the readers below start from the beginning. This
  // works for pipes too, because open_input() has put them into a scratch file.
  std::rewind(in->file);
  const file_kind kind = kind_of_file(head, got, in->name);
  // A file of neither kind also goes to the MIDI reader, whose answer then stands for it.
  if (kind == file_kind::midi || kind == file_kind::none)
    return read_midi(in->file, song, why, !options.list);
  std::string text;
  if (!read_all(in->file, musicxml_limit, &text, why)) return false;
  // The content decides, not the extension: a zip archive is unpacked and |text| then holds the
  // XML inside, so one call to read_musicxml() serves both forms.
  if (is_zip(text.data(), text.size())) {
    std::string xml;
    if (!unpack_mxl(text, &xml, why)) return false;
    text.swap(xml);
  }
  musicxml_options reading;
  reading.repeats = options.repeats;
  reading.grace = options.grace;
  reading.max_quarters = static_cast<std::uint64_t>(options.max_rows);
  return read_musicxml(text, reading, song, facts, why);
}

// Says |words| about the song |name|, where there are any.
void tell(const char* name, const std::string& words) {
  if (!words.empty()) std::fprintf(stderr, "vok: %s: %s\n", name, words.c_str());
}

// What was left out of a notated song, and what the repeats did, in this
// order; with |quiet| only the warning.
void tell_facts(const char* name, const song_data& song, const musicxml_facts& f,
                const import_summary& s, const import_options& options, bool quiet) {
  static const struct {
    import_told what;
    bool warning;  // said with -q too
  } facts[] = {
      {import_told::replayed_bars, false}, {import_told::capped_repeats, false},
      {import_told::grace, false},         {import_told::grace_early, false},
      {import_told::cue, false},           {import_told::unpitched, false},
      {import_told::beyond, false},        {import_told::worded_jumps, false},
      {import_told::lost_jumps, true},
  };
  // With |quiet|, lost_jumps is the one entry still told; tell() drops those that yield no words.
  for (const auto& fact : facts)
    if (!quiet || fact.warning) tell(name, import_words(fact.what, song, f, s, options));
}

// How a MIDI file's notes fit the grid: those near their rows, the furthest,
// those merged, and a warning when the grid does not keep the music.
void tell_played_fit(const char* name, const song_data& song, const import_summary& s,
                     const import_options& options) {
  // With 45 of 60 notes near their rows this prints 75.0%. A song without notes counts as 100%,
  // which avoids dividing zero by zero.
  const grid_fit& f = s.fit;
  if (!options.quiet)
    std::fprintf(
        stderr,
        "vok: %s: %d %s per beat from tick %llu: %ld of %zu note%s (%.1f%%) within 30 "
        "ms of %s row, the furthest %.1f ms off; %ld merged into a hole struck on "
        "%s row\n",
        name, s.rows_per_beat, s.rows_per_beat == 1 ? "row" : "rows",
        static_cast<unsigned long long>(f.phase), f.within, s.notes, s.notes == 1 ? "" : "s",
        s.notes > 0 ? 100.0 * static_cast<double>(f.within) / static_cast<double>(s.notes) : 100.0,
        s.notes == 1 ? "its" : "their", f.furthest_ms, f.merged, f.merged == 1 ? "its" : "their");
  // Outside the test for quiet, so -q does not hide this warning.
  tell(name, import_words(import_told::grid_loses, song, musicxml_facts(), s, options));
}

}  // namespace

int import_song(const std::string& name, const import_options& options) {
  input_file in;
  if (!open_input(&in, name, "rb", "song")) return exit_problem;
  song_data song;
  musicxml_facts facts;
  problem unread;
  if (!read_song(&in, options, &song, &facts, &unread)) {
    std::fprintf(stderr, "vok: %s: %s\n", in.shown.c_str(), reading_words(unread).c_str());
    close_input(&in);
    return exit_problem;
  }
  // Parts and voices are moved into the fields for tracks and channels, so missing_choice() and
  // write_imported_score() look in one place for both formats. The checks for misplaced options
  // read the untouched |options|, as the copy no longer shows which option was given.
  import_options chosen_options = options;
  const char* misplaced = nullptr;
  if (song.origin == song_origin::notated_score) {
    if (!options.tracks.empty() || !options.channels.empty())
      misplaced = "--track and --channel are for MIDI files; MusicXML has --part and --voice";
    chosen_options.tracks = options.parts;
    chosen_options.channels = options.voices;
  } else if (!options.parts.empty() || !options.voices.empty() || !options.repeats ||
             options.grace) {
    misplaced =
        "--part, --voice, --no-repeats and --grace are for MusicXML; a MIDI file has --track "
        "and --channel";
  }
  if (misplaced) {
    std::fprintf(stderr, "vok: import: %s: %s\n", in.shown.c_str(), misplaced);
    close_input(&in);
    return exit_usage;
  }
  // A listing needs no choice, so it is not asked for one; otherwise a missing choice is a usage
  // error and no output is opened.
  const std::string missing = options.list ? "" : missing_choice(song, chosen_options);
  if (options.list || !missing.empty()) {
    close_input(&in);
    if (!options.list) {
      std::fprintf(stderr, "vok: import: %s %s\n", in.shown.c_str(), missing.c_str());
      return exit_usage;
    }
    std::fputs(song_list(song, &facts).c_str(), stdout);
    return exit_ok;
  }
  const std::string target = options.output.empty() ? name_beside(name, ".txt") : options.output;
  output_file out;
  std::string why;
  // The input stays open until here because open_output() compares the target with it, to refuse
  // writing onto the file being read. Afterwards it can go: the notes are in |song|, and in.shown
  // outlives the closing.
  const bool opened = open_output(&out, target, options.force, &in, &why);
  close_input(&in);
  if (!opened) return refuse_output(target, why);
  import_summary s;
  problem unwritten;
  // A failure partway abandons the output, so a half-written score does not replace an existing
  // file.
  if (!write_imported_score(song, in.shown.c_str(), chosen_options, out.file, &s, &unwritten)) {
    std::fprintf(stderr, "vok: %s: %s\n", in.shown.c_str(), reading_words(unwritten).c_str());
    abandon_output(&out);
    return exit_problem;
  }
  // Told to be quiet, since the message below names the file along with what was written to it.
  const int status = finish_output(&out, true);
  if (status != exit_ok) return status;
  // -q leaves out what was written and how; a warning is said all the same.
  const char* rows = s.rows_per_beat == 1 ? "row" : "rows";
  if (!options.quiet)
    std::fprintf(stderr, "vok: %s: %s written to %s\n", in.shown.c_str(), summary_words(s).c_str(),
                 shown(target).c_str());
  // Notes from MIDI are measured in milliseconds from their rows. Notated onsets are measured in
  // rows: if none is off, the grid is merely reported, and that is left out with -q, else the
  // off_grid words are said even then.
  if (song.origin == song_origin::midi_file) {
    tell_played_fit(in.shown.c_str(), song, s, options);
  } else if (s.fit.off == 0) {
    if (!options.quiet)
      std::fprintf(stderr, "vok: %s: %d %s per beat: every onset within %.2f of a row\n",
                   in.shown.c_str(), s.rows_per_beat, rows, s.fit.furthest);
  } else {
    tell(in.shown.c_str(), import_words(import_told::off_grid, song, facts, s, options));
  }
  tell(in.shown.c_str(), import_words(import_told::running_status, song, facts, s, options));
  // From here on there is nothing but information, so -q ends here, after the warnings of a
  // notated song.
  if (options.quiet) {
    if (song.origin == song_origin::notated_score)
      tell_facts(in.shown.c_str(), song, facts, s, options, true);
    return exit_ok;
  }
  if (s.fit.gathered > 0)
    std::fprintf(stderr,
                 "vok: %s: %ld note%s struck with a chord, up to %.2f of a row after its first, %s "
                 "put on its row\n",
                 in.shown.c_str(), s.fit.gathered, s.fit.gathered == 1 ? "" : "s", s.fit.spread,
                 s.fit.gathered == 1 ? "is" : "are");
  tell(in.shown.c_str(), import_words(import_told::repeats, song, facts, s, options));
  if (options.shift_auto && s.notes > 0)
    std::fprintf(stderr, "vok: %s: shift %+d: %s\n", in.shown.c_str(), s.shift,
                 s.octaves ? "whole octaves, so the key is kept, with the most notes in range"
                           : "the most notes in range, more than any shift by whole octaves");
  if (song.origin == song_origin::notated_score)
    tell_facts(in.shown.c_str(), song, facts, s, options, false);
  return exit_ok;
}
