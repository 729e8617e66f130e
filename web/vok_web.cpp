// The functions the page calls, compiled with the core to WebAssembly: each
// takes the bytes of a score or a roll from the page's memory and leaves its
// result (a roll, a picture, a score, figures) for the page to take, and
// what it has to tell (a problem as a record, or the words of what it did)
// in vok_told().
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "conversion.h"
#include "decompile.h"
#include "file_kind.h"
#include "import_words.h"
#include "lenient_roll.h"
#include "midi_file.h"
#include "musicxml.h"
#include "mxl_file.h"
#include "note_names.h"
#include "roll_midi.h"
#include "roll_reader.h"
#include "score_from_song.h"
#include "score_timing.h"
#include "score_walker.h"
#include "strip_cut.h"
#include "strip_print.h"
#include "strip_profile.h"
#include "svg.h"

namespace {

char* result = nullptr;
std::size_t result_size = 0;

std::FILE* reading(const char* bytes, int size) {
  // A stream of no bytes cannot be opened for reading: one opened for update,
  // which holds only what is written to it, stands for it.
  static char nothing[1];
  return size > 0 ? fmemopen(const_cast<char*>(bytes), static_cast<std::size_t>(size), "r")
                  : fmemopen(nothing, sizeof nothing, "w+");
}

// What the last call has to tell besides its result.
std::string told;

// Tells |p| as a record; returns 0, the calls' "not done".
int tell_problem(const problem& p) {
  told = problem_record(p);
  return 0;
}

// A sink that tells the first problem it takes (|context| is true until then).
void tell_first(void* context, const problem& p) {
  bool* first = static_cast<bool*>(context);
  if (*first) tell_problem(p);
  *first = false;
}

std::FILE* writing() {
  std::free(result);
  result = nullptr;
  result_size = 0;
  return open_memstream(&result, &result_size);
}

}  // namespace

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

EXPORT(vok_buffer) char* vok_buffer(int size) {
  return static_cast<char*>(std::malloc(static_cast<std::size_t>(size > 0 ? size : 1)));
}
EXPORT(vok_free) void vok_free(char* buffer) { std::free(buffer); }
EXPORT(vok_result) const char* vok_result() { return result; }
EXPORT(vok_result_size) int vok_result_size() { return static_cast<int>(result_size); }
EXPORT(vok_not_a_note) int vok_not_a_note() { return not_a_note_name; }
EXPORT(vok_told) const char* vok_told() { return told.c_str(); }
EXPORT(vok_told_size) int vok_told_size() { return static_cast<int>(told.size()); }

// The problems of a check that are recorded: the first thousand, more than
// anyone mends before checking again; the rest are counted.
constexpr long recorded_problems = 1000;
struct problem_records {
  std::FILE* out;
  long recorded;
  long more;
};
long problems_not_recorded = 0;

// Each problem as a line of tab-separated fields: line, column, end column,
// severity, message, then for each edit of its fix line, column, end column
// and replacement.
void put_problem(void* context, const problem& p) {
  auto* records = static_cast<problem_records*>(context);
  if (records->recorded == recorded_problems) {
    ++records->more;
    return;
  }
  ++records->recorded;
  std::FILE* out = records->out;
  std::fprintf(out, "%ld\t%ld\t%ld\t%s\t%s", p.line, p.column, p.end_column, severity_word(p.kind),
               record_field(p.message).c_str());
  for (const edit& e : p.fix)
    std::fprintf(out, "\t%ld\t%ld\t%ld\t%s", e.line, e.column, e.end_column,
                 record_field(e.text).c_str());
  std::fputc('\n', out);
}

// vok check on a score: its first problems as records (put_problem) in the
// result, the count of the others for vok_check_more(); returns the errors.
EXPORT(vok_check) int vok_check(const char* score, int size) {
  std::FILE* out = writing();
  problems_not_recorded = 0;
  problem_records records{out, 0, 0};
  // The comb's limit on the usual strip, as the language server has it.
  static const strip_profile usual_strip;
  const check_result checked =
      check_score_bytes(score, size > 0 ? static_cast<std::size_t>(size) : 0, "score",
                        problem_sink{put_problem, &records}, true, &usual_strip);
  std::fclose(out);
  problems_not_recorded = records.more;
  return static_cast<int>(checked.counts.errors);
}

// The problems the last vok_check() found beyond those it recorded.
EXPORT(vok_check_more) int vok_check_more() { return static_cast<int>(problems_not_recorded); }

// The roll vok_compiler writes for a score (LF line ends); returns 1 when the
// score converted.
EXPORT(vok_compile) int vok_compile(const char* score, int size) {
  static std::unique_ptr<conversion> c(new conversion);
  std::FILE* in = reading(score, size > 0 ? size : 0);
  std::FILE* out = writing();
  const bool converted = size > 0 && convert(c.get(), in, out);
  std::fclose(in);
  std::fclose(out);
  return converted ? 1 : 0;
}

namespace {

// The marks the score |score| gives a picture: its rows per beat when its
// header states them, and its bars.
picture_marks marks_of(const char* score, int size) {
  picture_marks marks;
  std::FILE* in = reading(score, size);
  const timing t = timing_of_score(in);
  std::fclose(in);
  if (t.stated) marks.rows_per_beat = t.rows_per_beat;
  for (const bar_start& b : t.bars) marks.bars.push_back(b.row + 1);
  return marks;
}

row_range range_of(int first, int last) {
  row_range range;
  if (first > 0) range.first = first;
  if (last > 0) range.last = last;
  return range;
}

}  // namespace

// The picture of a roll, the rows |first| to |last| (0: from the first, to
// the last), as vok svg --rows draws it; with the score |score| it was made
// from (|score_size| not 0), its beat and bar lines too. Returns the roll's
// errors.
EXPORT(vok_draw)
int vok_draw(const char* roll, int size, int first, int last, const char* score, int score_size) {
  std::FILE* in = reading(roll, size);
  const roll_summary summary = summarize_roll(in, "roll", count_only);
  std::FILE* out = writing();
  const picture_marks marks = marks_of(score, score_size);
  draw_picture(in, "roll", summary, range_of(first, last), out, score_size > 0 ? &marks : nullptr);
  std::fclose(in);
  std::fclose(out);
  return static_cast<int>(summary.errors);
}

// The picture of a score's roll as far as its rows go, errors and all (see
// lenient_roll.h), the rows at fault marked, with the beat and bar lines;
// the rows |first| to |last| as vok_draw() takes them. Returns the rows of
// that roll.
EXPORT(vok_draw_score) int vok_draw_score(const char* score, int size, int first, int last) {
  char* roll_bytes = nullptr;
  std::size_t roll_size = 0;
  std::FILE* roll = open_memstream(&roll_bytes, &roll_size);
  std::FILE* in = reading(score, size);
  picture_marks marks = marks_of(score, size);
  const long rows = write_lenient_roll(in, roll, &marks.faulty);
  std::fclose(in);
  std::fclose(roll);
  std::FILE* drawn = reading(roll_bytes, static_cast<int>(roll_size));
  const roll_summary summary = summarize_roll(drawn, "roll", count_only);
  std::FILE* out = writing();
  draw_picture(drawn, "roll", summary, range_of(first, last), out, &marks);
  std::fclose(out);
  std::fclose(drawn);
  std::free(roll_bytes);
  return static_cast<int>(rows);
}

namespace {

// Writes the figures of |s| as JSON into the result.
void write_figures(const roll_summary& s) {
  std::FILE* out = writing();
  std::fprintf(out,
               "{\"rows\":%ld,\"holes\":%ld,\"lowest\":\"%s\",\"highest\":\"%s\","
               "\"complete\":%s,\"errors\":%ld}",
               s.rows, s.holes, s.lowest < 0 ? "" : note_table[s.lowest],
               s.highest < 0 ? "" : note_table[s.highest], s.complete ? "true" : "false", s.errors);
  std::fclose(out);
}

}  // namespace

// The figures of a roll as JSON: rows, holes, lowest, highest, complete, errors.
EXPORT(vok_figures) int vok_figures(const char* roll, int size) {
  std::FILE* in = reading(roll, size);
  const roll_summary s = summarize_roll(in, "roll", count_only);
  std::fclose(in);
  write_figures(s);
  return 0;
}

// The figures of the roll vok_draw_score() draws for a score, errors and
// all, as vok_figures() gives them: the figures of the picture shown.
EXPORT(vok_score_figures) int vok_score_figures(const char* score, int size) {
  char* roll_bytes = nullptr;
  std::size_t roll_size = 0;
  std::FILE* roll = open_memstream(&roll_bytes, &roll_size);
  std::FILE* in = reading(score, size);
  std::vector<long> faulty;
  write_lenient_roll(in, roll, &faulty);
  std::fclose(in);
  std::fclose(roll);
  std::FILE* drawn = reading(roll_bytes, static_cast<int>(roll_size));
  const roll_summary s = summarize_roll(drawn, "roll", count_only);
  std::fclose(drawn);
  std::free(roll_bytes);
  write_figures(s);
  return 0;
}

// The score of a roll; returns its errors (no score for a damaged roll).
EXPORT(vok_score) int vok_score(const char* roll, int size) {
  std::FILE* in = reading(roll, size);
  bool first = true;
  const roll_summary summary = summarize_roll(in, "roll", problem_sink{tell_first, &first});
  std::FILE* out = writing();
  if (summary.errors == 0) write_score(in, "roll", summary, out);
  std::fclose(in);
  std::fclose(out);
  return static_cast<int>(summary.errors);
}

namespace {

// Reads a MIDI file, or MusicXML (unpacked from .mxl by the page), into
// |song|; false with the reason in vok_told(). Damaged XML traps, with its
// record in vok_xml_error.
bool read_song(const char* song_bytes, int size, song_data* song, musicxml_facts* facts) {
  problem why;
  bool read = false;
  const file_kind kind = kind_of_file(song_bytes, static_cast<std::size_t>(size), "");
  if (kind == file_kind::musicxml || kind == file_kind::other_xml) {
    std::string text(song_bytes, static_cast<std::size_t>(size));
    read = read_musicxml(text, musicxml_options(), song, facts, &why);
  } else {
    std::FILE* in = reading(song_bytes, size);
    read = read_midi(in, song, &why);
    std::fclose(in);
  }
  if (!read) tell_problem(why);
  return read;
}

// What vok import says on the way of a warning, after "vok: FILE: ", word
// for word, a line each: the grid that does not keep the music, notes
// struck again too soon, running status, and what a notated song left out
// or cut short.
std::vector<std::string> import_warnings(const song_data& song, const musicxml_facts& f,
                                         const import_summary& s, const import_options& options) {
  static const import_told warnings[] = {import_told::grid_loses,     import_told::off_grid,
                                         import_told::running_status, import_told::repeats,
                                         import_told::capped_repeats, import_told::grace,
                                         import_told::grace_early,    import_told::cue,
                                         import_told::unpitched,      import_told::beyond,
                                         import_told::lost_jumps};
  std::vector<std::string> said;
  for (const import_told what : warnings) {
    std::string words = import_words(what, song, f, s, options);
    if (!words.empty()) said.push_back(std::move(words));
  }
  return said;
}

}  // namespace

// The score vok import makes of a song (as read_song() reads it): rows per
// beat (0 for the one that fits), the shift (when |shift_auto| is 0), the
// |track_count| tracks or parts |tracks| (from 1; all when none); the file's
// name |name| (|name_size| bytes) names the score when the song does not.
// Returns 1 when it wrote one, with the words of what it did in vok_told()
// (the summary, then each warning on a line of its own), or 0 with the
// problem there.
EXPORT(vok_import)
int vok_import(const char* song_bytes, int size, int rows_per_beat, int shift_auto, int shift,
               const int* tracks, int track_count, const char* name, int name_size) {
  song_data song;
  musicxml_facts facts;
  if (!read_song(song_bytes, size, &song, &facts)) return 0;
  import_options options;
  options.rows_per_beat = rows_per_beat;
  options.shift_auto = shift_auto != 0;
  options.shift = shift;
  for (int i = 0; i < track_count; ++i) options.tracks.push_back(tracks[i]);
  problem why;
  why.message = missing_choice(song, options);
  if (!why.message.empty()) {
    why.message = "it " + why.message;
    return tell_problem(why);
  }
  std::FILE* out = writing();
  import_summary summary;
  const std::string file_name =
      name_size > 0 ? std::string(name, static_cast<std::size_t>(name_size)) : "song";
  const bool written = write_imported_score(song, file_name.c_str(), options, out, &summary, &why);
  std::fclose(out);
  if (!written) return tell_problem(why);
  told = summary_words(summary);
  for (const std::string& w : import_warnings(song, facts, summary, options)) told += "\n" + w;
  return 1;
}

// What the file |name| whose first bytes are |head| holds (file_kind: 0
// MIDI, 1 .mxl, 2 MusicXML, 3 other XML, 4 a roll, 5 none).
EXPORT(vok_file_kind)
int vok_file_kind(const char* head, int size, const char* name, int name_size) {
  return static_cast<int>(kind_of_file(head, static_cast<std::size_t>(size),
                                       std::string(name, static_cast<std::size_t>(name_size))));
}

// What vok import --list prints for the song (as read_song() reads it);
// returns 1, or 0 with the problem in vok_told().
EXPORT(vok_song_list) int vok_song_list(const char* song_bytes, int size) {
  song_data song;
  musicxml_facts facts;
  if (!read_song(song_bytes, size, &song, &facts)) return 0;
  std::FILE* out = writing();
  std::fputs(song_list(song, &facts).c_str(), out);
  std::fclose(out);
  return 1;
}

// Where the page finds a .mxl file's entry to unpack: with no |container|
// (size 0) the archive's container, else its score; with the container's
// text, the score it names. Writes "container|score OFFSET PACKED SIZE
// METHOD NAME" and returns 1, or 0 with the problem in vok_told().
EXPORT(vok_mxl_entry)
int vok_mxl_entry(const char* archive, int size, const char* container, int container_size) {
  std::vector<zip_entry> entries;
  problem why;
  const zip_entry* entry = nullptr;
  std::string text(container ? container : "", static_cast<std::size_t>(container_size));
  bool found = read_zip_directory(archive, static_cast<std::size_t>(size), &entries, &why);
  const char* kind = "score";
  if (found && container_size == 0 && (entry = mxl_container(entries)) != nullptr)
    kind = "container";
  else if (found)
    found = mxl_score(entries, container_size > 0 ? &text : nullptr, &entry, &why);
  if (!found) return tell_problem(why);
  std::FILE* out = writing();
  std::fprintf(out, "%s %llu %llu %llu %d %s\n", kind,
               static_cast<unsigned long long>(entry->offset),
               static_cast<unsigned long long>(entry->packed),
               static_cast<unsigned long long>(entry->size), entry->method, entry->name.c_str());
  std::fclose(out);
  return 1;
}

// Why the entry |name| (its |size| bytes), packed by |method|, did not
// unpack in the page: the problem in vok_told(); returns 0.
EXPORT(vok_unpack_problem) int vok_unpack_problem(const char* name, int size, int method) {
  zip_entry entry;
  entry.name.assign(name, static_cast<std::size_t>(size));
  entry.method = method;
  problem why;
  why.message = method == 0 || method == 8 ? unpacked_wrongly(entry) : packed_unknown_way(entry);
  return tell_problem(why);
}

extern "C" char vok_xml_error[400];

// The record of the XML error that trapped the last call.
EXPORT(vok_xml_error_text) const char* vok_xml_error_text() { return vok_xml_error; }

// The MIDI file of a roll, as vok midi writes it: at the tempo and rows per
// beat of the score's remarks, or at |bpm| and |rows_per_beat| where they
// are not 0. Returns 1, or 0 with the problem in vok_told().
EXPORT(vok_midi)
int vok_midi(const char* roll_bytes, int size, const char* score, int score_size, double bpm,
             int rows_per_beat) {
  std::FILE* in = reading(score, score_size);
  timing time = timing_of_score(in);
  std::fclose(in);
  if (bpm > 0) time.tempos.assign(1, tempo_change{0, bpm});
  if (rows_per_beat > 0) time.rows_per_beat = rows_per_beat;
  std::FILE* roll = reading(roll_bytes, size);
  const roll_summary summary = summarize_roll(roll, "roll", count_only);
  const export_options options;
  problem why;
  if (summary.errors > 0) {
    why.message = "the roll is damaged: no MIDI file made";
  } else {
    const std::uint64_t length = roll_midi_length(roll, "roll", summary.header, options, time);
    if (length > longest_midi_track) {
      why.message = "the roll is too long for one MIDI file";
    } else {
      std::FILE* out = writing();
      if (!write_roll_midi(roll, "roll", summary.header, options, time, length, out))
        why.message = "the MIDI file could not be made";
      std::fclose(out);
    }
  }
  std::fclose(roll);
  return why.message.empty() ? 1 : tell_problem(why);
}

// The PDF of a roll to print and punch, as vok print writes it: the bars and
// rows a beat of |score|'s remarks (|rows_per_beat| instead where not 0), the
// strip of |profile| (a JSON profile, as vok print --profile reads; empty:
// the usual strip), on |paper| ("a4", "letter" or "210x297"). Returns 1, or
// 0 with the problem in vok_told().
EXPORT(vok_print)
int vok_print(const char* roll_bytes, int size, const char* score, int score_size,
              const char* profile_text, int profile_size, const char* paper_text, int paper_length,
              int rows_per_beat) {
  problem why;
  strip_profile profile;
  paper_size paper;
  if (profile_size > 0) {
    const std::string text(profile_text, static_cast<std::size_t>(profile_size));
    std::istringstream in(text);
    read_profile(in, &profile, &why.message);
  }
  if (why.message.empty())
    read_paper(
        std::string(paper_text, static_cast<std::size_t>(paper_length > 0 ? paper_length : 0)),
        &paper, &why.message);
  if (!why.message.empty()) return tell_problem(why);
  std::FILE* in = reading(score, score_size);
  timing time = timing_of_score(in);
  std::fclose(in);
  if (rows_per_beat >= 1 && rows_per_beat <= 64) time.rows_per_beat = rows_per_beat;
  print_plan plan;
  if (!plan_print(paper, profile, time.rows_per_beat, &plan, &why.message))
    return tell_problem(why);
  std::FILE* roll = reading(roll_bytes, size);
  const roll_summary summary = summarize_roll(roll, "roll", count_only);
  if (summary.errors > 0) {
    why.message = "the roll is damaged: no PDF made";
  } else {
    std::FILE* out = writing();
    if (!write_print(roll, "roll", summary, time, profile, plan, out))
      why.message = "the PDF could not be made";
    std::fclose(out);
  }
  std::fclose(roll);
  return why.message.empty() ? 1 : tell_problem(why);
}

// The drawing of a roll for a cutter, as vok cut makes it: the strip of
// |profile| (a JSON profile, as vok cut --profile reads; empty: the usual
// strip), at the rows per beat of the score's remarks, on a bed of |bed| mm
// (300 when 0) and for a kerf of |kerf| mm. Returns 1, or 0 with the
// problem in vok_told().
EXPORT(vok_cut)
int vok_cut(const char* roll_bytes, int size, const char* score, int score_size,
            const char* profile_text, int profile_size, double bed, double kerf) {
  cut_options options;
  if (profile_size > 0) {
    problem bad;
    const std::string text(profile_text, static_cast<std::size_t>(profile_size));
    std::istringstream profile_in(text);
    if (!read_profile(profile_in, &options.profile, &bad.message)) return tell_problem(bad);
  }
  std::FILE* in = reading(score, score_size);
  const timing time = timing_of_score(in);
  std::fclose(in);
  options.rows_per_beat = time.rows_per_beat;
  if (bed > 0) options.bed = bed;
  options.kerf = kerf;
  std::FILE* roll = reading(roll_bytes, size);
  const roll_summary summary = summarize_roll(roll, "roll", count_only);
  problem why;
  cut_plan plan;
  if (summary.errors > 0) {
    why.message = "the roll is damaged: no drawing made";
  } else if (!cut_options_fit(options, &why.message)) {
  } else if (!plan_cut(roll, "roll", options, &plan)) {
    why.message = "the piece from row " + std::to_string(plan.stuck_row) +
                  " has no place to end within the bed where the cut misses every hole";
  } else {
    std::FILE* out = writing();
    draw_cut(roll, "roll", summary.header, options, plan, out);
    std::fclose(out);
  }
  std::fclose(roll);
  return why.message.empty() ? 1 : tell_problem(why);
}

// The time a score gives in its remarks: "ROWS STATED" on the first line
// (rows per beat, and 1 when the header states the tempo), then "ROW BPM" for
// the first tempo and each change.
EXPORT(vok_timing) int vok_timing(const char* score, int size) {
  std::FILE* in = reading(score, size);
  const timing t = timing_of_score(in);
  std::fclose(in);
  std::FILE* out = writing();
  std::fprintf(out, "%d %d\n", t.rows_per_beat, t.stated ? 1 : 0);
  for (const tempo_change& change : t.tempos)
    std::fprintf(out, "%ld %.3f\n", change.row, change.bpm);
  std::fclose(out);
  return 0;
}

// The lines of a score as the conversion reads them (score_walker.h), for
// the page to tell which line is which row: four 32-bit numbers a line
// (the rest of a line past 998 characters is a line of its own), its
// physical line from 1, its row from 0 (-1 on any but a note line), the
// TRANSPOSE amount in force once it is read, and its kind (0 the header, 1
// a note line, 2 TRANSPOSE, 3 END, 4 after END). Returns the lines.
EXPORT(vok_walk) int vok_walk(const char* score, int size) {
  std::FILE* out = writing();
  const std::unique_ptr<score_walker> w(new score_walker);
  start_walk_bytes(w.get(), score, size > 0 ? static_cast<std::size_t>(size) : 0);
  walked_line l;
  int lines = 0;
  while (walk_line(w.get(), &l)) {
    const std::int32_t entry[4] = {static_cast<std::int32_t>(l.line),
                                   static_cast<std::int32_t>(l.row), l.amount,
                                   static_cast<std::int32_t>(l.kind)};
    std::fwrite(entry, sizeof entry, 1, out);
    ++lines;
  }
  std::fclose(out);
  return lines;
}

// The notes of one line of a score (its text without the line feed) as a
// row takes them at TRANSPOSE |amount|, for punching: the line's tokens end
// at its first tab, or else at its end less a CR; only the tokens after the
// last "xxx" count. Two 32-bit numbers a token: its column (in bytes, from
// 0) and the note it names as the conversion reads it (token_note(), 0 for
// G-1), or not_a_note_name; after them where the tokens end. Returns the
// tokens.
EXPORT(vok_line_notes) int vok_line_notes(const char* line, int size, int amount) {
  std::FILE* out = writing();
  const std::size_t length = size > 0 ? static_cast<std::size_t>(size) : 0;
  const char* tab = static_cast<const char*>(std::memchr(line, '\t', length));
  std::size_t end = tab ? static_cast<std::size_t>(tab - line) : length;
  if (!tab && end > 0 && line[end - 1] == '\r') --end;
  std::size_t first = 0;
  for (std::size_t i = 0; i + token_length <= end; i += token_length)
    if (std::memcmp(line + i, "xxx", token_length) == 0) first = i + token_length;
  int tokens = 0;
  for (std::size_t i = first; i + token_length <= end; i += token_length) {
    const std::int32_t entry[2] = {static_cast<std::int32_t>(i), token_note(line + i, amount)};
    std::fwrite(entry, sizeof entry, 1, out);
    ++tokens;
  }
  const auto ends = static_cast<std::int32_t>(end);
  std::fwrite(&ends, sizeof ends, 1, out);
  std::fclose(out);
  return tokens;
}

// The name of note |k| (0 for G-1, inside the range or not) as a token
// writes it, "C#2", in the result; none where no token holds it (past the
// octaves 0 to 9). Returns its length.
EXPORT(vok_note_name) int vok_note_name(int k) {
  const std::string name = token_name_of(k);
  std::FILE* out = writing();
  std::fputs(name.c_str(), out);
  std::fclose(out);
  return static_cast<int>(result_size);
}

// What the page needs of a roll and its picture, so that it decodes neither:
// the first line "LEFT TOP LANE ROW LOWEST_KEY" (the picture's geometry and
// the MIDI key of G-1), then each row's notes as numbers from 0 (G-1),
// separated by blanks. Returns the rows.
EXPORT(vok_rows) int vok_rows(const char* roll_bytes, int size) {
  std::FILE* in = reading(roll_bytes, size);
  std::FILE* out = writing();
  std::fprintf(out, "%d %d %d %d %d\n", geometry.left, geometry.top, geometry.lane_width,
               geometry.row_height, midi_key_of(0));
  roll_reader roll;
  start_roll(&roll, in, "roll", count_only);
  char row[row_length];
  while (next_roll_row(&roll, row)) {
    const char* gap = "";
    for (int k = 0; k < note_count; ++k)
      if (has_note(row, k)) {
        std::fprintf(out, "%s%d", gap, k);
        gap = " ";
      }
    std::fputc('\n', out);
  }
  std::fclose(in);
  std::fclose(out);
  return static_cast<int>(roll.rows);
}
