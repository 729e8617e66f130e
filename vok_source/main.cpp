// vok: the companion of vok_compiler. Checks scores with line and column,
// converts many at once, and shows, draws and decompiles roll files (or
// scores, converted as vok_compiler converts them), MIDI in and out. The commands are one table:
// each with its name, its summary, its options and the function that runs it.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check_command.h"
#include "compile_command.h"
#include "cut_command.h"
#include "diff_command.h"
#include "exit_status.h"
#include "import_command.h"
#include "lsp_command.h"
#include "midi_command.h"
#include "platform_files.h"
#include "print_command.h"
#include "problem_output.h"
#include "profile_options.h"
#include "row_range.h"
#include "score_command.h"
#include "show_command.h"
#include "shown_text.h"
#include "svg_command.h"

namespace {

const char version[] = "vok 1.1 (roll format VOK,1.1)";

// Everything the options of any command set, as given.
struct arguments {
  const char* command = "";
  std::vector<std::string> files;
  std::string output;
  std::string rows;
  bool werror = false;
  bool fix = false;
  bool slow = false;
  std::string format = "text";
  std::string colour = "auto";
  bool quiet = false;
  bool force = false;
  bool list = false;
  bool stat = false;
  bool held = false;
  std::string tracks;
  std::string channels;
  std::string parts;
  std::string voices;
  bool no_repeats = false;
  bool grace = false;
  std::string rows_per_beat;
  std::string phase;
  std::string shift = "auto";
  std::string out_of_range = "fold";
  std::string bpm;
  std::string max_rows;
  std::string program;
  profile_settings profile;
  std::string bed;
  std::string kerf;
};

int usage_error(const arguments& a, const std::string& text) {
  std::fprintf(stderr, "vok: %s: %s\n", a.command, text.c_str());
  return exit_usage;
}

// Reads a whole number from |low| to |high| into |value|; false for anything else.
bool read_number(const std::string& text, long low, long high, long* value) {
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || n < low || n > high) return false;
  *value = n;
  return true;
}

// An option's number, when given: false after the message when it is not one.
bool number_option(const arguments& a, const char* option, const std::string& text, long low,
                   long high, int* value) {
  if (text.empty()) return true;
  long n = 0;
  if (!read_number(text, low, high, &n)) {
    usage_error(a, std::string(option) + " takes a whole number from " + std::to_string(low) +
                       " to " + std::to_string(high) + ", not '" + shown(text) + "'");
    return false;
  }
  *value = static_cast<int>(n);
  return true;
}

// A list of numbers such as "2" or "1,3".
bool list_option(const arguments& a, const char* option, const std::string& text, long high,
                 std::vector<int>* values) {
  std::size_t start = 0;
  while (!text.empty() && start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    long n = 0;
    if (!read_number(text.substr(start, comma - start), 1, high, &n)) {
      usage_error(a, std::string(option) + " takes numbers from 1 to " + std::to_string(high) +
                         ", one or several with commas (as in 2 or 1,3), not '" + shown(text) +
                         "'");
      return false;
    }
    values->push_back(static_cast<int>(n));
    start = comma + 1;
  }
  return true;
}

bool rows_option(const arguments& a, row_range* range) {
  if (a.rows.empty() || parse_row_range(a.rows, range)) return true;
  usage_error(a,
              "--rows takes A:B, rows counted from 1 (A: and :B too), not '" + shown(a.rows) + "'");
  return false;
}

// The files a command reads; how many it takes is checked before it runs.
void add_files(CLI::App* app, arguments* a, const char* name, const char* text) {
  app->add_option(name, a->files, text)->type_name("");
}

void add_output(CLI::App* app, arguments* a, const char* text) {
  app->add_option("-o,--output", a->output, text)->type_name("FILE");
}

void add_quiet(CLI::App* app, arguments* a) {
  app->add_flag("-q,--quiet", a->quiet, "do not say which file was written");
}

void add_force(CLI::App* app, arguments* a) {
  app->add_flag("-f,--force", a->force, "replace a file that exists already");
}

// --color: false after the message when it is none of auto, always and
// never; otherwise |*on| tells whether |stream| gets colour (auto: a
// terminal, unless NO_COLOR is set) and |*terminal| whether it is one, or
// always was asked.
bool colour_option(const arguments& a, std::FILE* stream, bool* on, bool* terminal) {
  if (a.colour != "auto" && a.colour != "always" && a.colour != "never") {
    usage_error(a, "--color takes auto, always or never, not '" + shown(a.colour) + "'");
    return false;
  }
  const char* no_colour = std::getenv("NO_COLOR");
  const bool is_tty = is_terminal(stream);
  *terminal = a.colour == "always" || (a.colour == "auto" && is_tty);
  *on = a.colour == "always" || (a.colour == "auto" && is_tty && !(no_colour && *no_colour));
  return true;
}

// vok check
void define_check(CLI::App* app, arguments* a) {
  add_files(app, a, "SCORE", "the scores to check; - reads one from standard input");
  app->add_flag("--werror", a->werror, "count warnings as errors");
  app->add_flag("--fix", a->fix,
                "make every fix the check knows, replace the score with the mended one, and "
                "report what is left");
  app->add_option("--format", a->format,
                  "text (the default), or json: one object a line on standard output")
      ->type_name("FORMAT");
  app->add_option("--color", a->colour,
                  "auto (on a terminal, unless NO_COLOR is set), always or never: the source "
                  "line and a caret under each message, in colour")
      ->type_name("WHEN");
  app->add_flag("--no-fast-path", a->slow, "read every line the long way (for testing)");
  add_profile_options(app, &a->profile);
}

int run_check(arguments& a) {
  if (a.format != "text" && a.format != "json")
    return usage_error(a, "--format takes text or json, not '" + shown(a.format) + "'");
  text_style style;
  if (!colour_option(a, stderr, &style.colour, &style.show_source)) return exit_usage;
  check_command_options options;
  const int given = apply_profile_options(a.profile, a.command, &options.profile);
  if (given != exit_ok) return given;
  options.werror = a.werror;
  options.fix = a.fix;
  options.slow = a.slow;
  const problem_sink sink = a.format == "json" ? json_sink() : text_sink(&style);
  return check_scores(a.files, sink, options);
}

// vok compile
void define_compile(CLI::App* app, arguments* a) {
  add_files(app, a, "SCORE", "the scores to convert; - reads one from standard input");
  add_output(app, a, "the roll file of a single score; - for standard output");
  add_force(app, a);
  add_quiet(app, a);
}

int run_compile(arguments& a) {
  if (!a.output.empty() && a.files.size() != 1)
    return usage_error(a, "-o names the roll file of a single score");
  compile_options options;
  options.output = a.output;
  options.quiet = a.quiet;
  options.force = a.force;
  return compile_scores(a.files, options);
}

// vok show
void define_show(CLI::App* app, arguments* a) {
  add_files(app, a, "ROLL", "the roll files to show, or scores (converted first)");
  app->add_option("--rows", a->rows, "show only rows A to B (A:B, A: or :B)")->type_name("A:B");
}

int run_show(arguments& a) {
  row_range range;
  if (!rows_option(a, &range)) return exit_usage;
  int status = exit_ok;
  for (const std::string& roll : a.files) status = worse(status, show_roll(roll, range));
  return status;
}

// vok svg
void define_svg(CLI::App* app, arguments* a) {
  add_files(app, a, "ROLL", "the roll file to draw, or a score (converted first)");
  add_output(app, a,
             "the picture's file (NAME.svg beside the roll or score); - for standard output");
  app->add_option("--rows", a->rows, "draw only rows A to B (A:B, A: or :B)")->type_name("A:B");
  add_force(app, a);
  add_quiet(app, a);
}

int run_svg(arguments& a) {
  row_range range;
  if (!rows_option(a, &range)) return exit_usage;
  return draw_roll(a.files[0], a.output, range, a.force, a.quiet);
}

// vok score
void define_score(CLI::App* app, arguments* a) {
  add_files(app, a, "ROLL", "the roll file to decompile, or a score (converted first)");
  add_output(app, a, "the score's file (standard output when not given)");
  add_force(app, a);
  add_quiet(app, a);
}

int run_score(arguments& a) { return decompile_roll(a.files[0], a.output, a.force, a.quiet); }

// vok import
void define_import(CLI::App* app, arguments* a) {
  add_files(app, a, "SONG", "the MIDI file (formats 0 and 1), or MusicXML (.musicxml, .xml, .mxl)");
  add_output(app, a, "the score's file (NAME.txt beside the song); - for standard output");
  add_force(app, a);
  add_quiet(app, a);
  app->add_flag("--list", a->list,
                "list the tracks, with their names, channels and notes (MusicXML: the parts and "
                "voices)");
  app->add_option("--track", a->tracks, "the tracks to take, from 1 (one, or several: 2,3)")
      ->type_name("N");
  app->add_option("--channel", a->channels,
                  "the channels to take, 1 to 16 (one, or several: 1,2); all but 10 by default")
      ->type_name("N");
  app->add_option("--part", a->parts, "MusicXML: the parts to take, from 1 (one, or several: 1,2)")
      ->type_name("N");
  app->add_option("--voice", a->voices, "MusicXML: the voices to take, 1 to 16 (one, or several)")
      ->type_name("N");
  app->add_flag(
      "--no-repeats", a->no_repeats,
      "MusicXML: the bars in written order, each once, not repeats and endings as played");
  app->add_flag("--grace", a->grace,
                "MusicXML: play grace notes, each a 32nd note before the beat, taking the time "
                "from the note before");
  app->add_option("--rows-per-beat", a->rows_per_beat,
                  "rows for a quarter note, 1 to 64 (by default the grid that fits the onsets; "
                  "for MusicXML the smallest that holds them exactly)")
      ->type_name("N");
  app->add_option("--phase", a->phase,
                  "MIDI: the tick the grid starts at, 0 to 1000000000 (by default the song's "
                  "first onset, its common offset or 0, whichever keeps the music best)")
      ->type_name("TICK");
  app->add_option("--shift", a->shift,
                  "semitones to move every note, -127 to 127, or auto: the most notes in range")
      ->type_name("N");
  app->add_option("--out-of-range", a->out_of_range,
                  "fold (move by octaves into range, the default) or drop")
      ->type_name("WAY");
  app->add_flag("--held", a->held, "mark every row a note sounds, not only its onset");
  app->add_option("--max-rows", a->max_rows,
                  "the most rows the score may have (1000000); a larger song is refused")
      ->type_name("N");
  add_profile_options(app, &a->profile);
}

int run_import(arguments& a) {
  import_options options;
  const int given = apply_profile_options(a.profile, a.command, &options.profile);
  if (given != exit_ok) return given;
  options.output = a.output;
  options.force = a.force;
  options.quiet = a.quiet;
  options.list = a.list;
  options.held = a.held;
  if (!list_option(a, "--track", a.tracks, 65535, &options.tracks) ||
      !list_option(a, "--channel", a.channels, 16, &options.channels) ||
      !list_option(a, "--part", a.parts, 65535, &options.parts) ||
      !list_option(a, "--voice", a.voices, 16, &options.voices) ||
      !number_option(a, "--rows-per-beat", a.rows_per_beat, 1, 64, &options.rows_per_beat) ||
      !number_option(a, "--phase", a.phase, 0, 1000000000, &options.phase))
    return exit_usage;
  int max_rows = static_cast<int>(options.max_rows);
  if (!number_option(a, "--max-rows", a.max_rows, 1, 100000000, &max_rows)) return exit_usage;
  options.max_rows = max_rows;
  if (a.shift != "auto") {
    if (!number_option(a, "--shift", a.shift, -127, 127, &options.shift)) return exit_usage;
    options.shift_auto = false;
  }
  if (a.out_of_range != "fold" && a.out_of_range != "drop")
    return usage_error(a, "--out-of-range takes fold or drop, not '" + shown(a.out_of_range) + "'");
  options.fold = a.out_of_range == "fold";
  options.repeats = !a.no_repeats;
  options.grace = a.grace;
  return import_song(a.files[0], options);
}

// vok midi
void define_midi(CLI::App* app, arguments* a) {
  add_files(app, a, "ROLL", "the roll file, or a score (converted first)");
  add_output(app, a, "the MIDI file (NAME.mid beside the roll or score); - for standard output");
  add_force(app, a);
  add_quiet(app, a);
  app->add_option("--bpm", a->bpm, "beats a minute, 4 to 1000 (100)")->type_name("N");
  app->add_option("--rows-per-beat", a->rows_per_beat,
                  "rows for a beat, 1 to 64 (the score's; else 1)")
      ->type_name("N");
  app->add_option("--program", a->program, "the General MIDI instrument, 1 to 128 (1, a piano)")
      ->type_name("N");
  app->add_flag("--held", a->held, "a note on consecutive rows sounds once, for all of them");
}

int run_midi(arguments& a) {
  export_options options;
  options.output = a.output;
  options.force = a.force;
  options.quiet = a.quiet;
  options.held = a.held;
  if (!number_option(a, "--bpm", a.bpm, 4, 1000, &options.bpm) ||
      !number_option(a, "--rows-per-beat", a.rows_per_beat, 1, 64, &options.rows_per_beat) ||
      !number_option(a, "--program", a.program, 1, 128, &options.program))
    return exit_usage;
  return export_midi(a.files[0], options);
}

// vok cut
void define_cut(CLI::App* app, arguments* a) {
  add_files(app, a, "ROLL", "the roll file, or a score (converted first)");
  add_output(app, a,
             "the drawing's file (NAME.cut.svg beside the roll or score); - for standard output");
  add_force(app, a);
  add_quiet(app, a);
  app->add_option("--bed", a->bed,
                  "the longest piece the cutter takes, in mm (10 to 2000; 300): the strip is cut "
                  "into pieces no longer, each ending between rows")
      ->type_name("MM");
  app->add_option("--kerf", a->kerf,
                  "the width of the beam's cut, in mm (0 to 1; 0): holes and outline are drawn so "
                  "that what remains has the profile's sizes")
      ->type_name("MM");
  app->add_option("--rows-per-beat", a->rows_per_beat,
                  "rows for a beat, 1 to 64 (the score's; else 1)")
      ->type_name("N");
  add_profile_options(app, &a->profile);
}

// A number of millimetres from |low| to |high|, when given: false after the
// message when it is not one.
bool millimetre_option(const arguments& a, const char* option, const std::string& text, double low,
                       double high, double* value) {
  if (text.empty()) return true;
  char* end = nullptr;
  const bool plain =
      text.size() <= 24 && text.find_first_not_of("0123456789.") == std::string::npos;
  const double n = plain ? std::strtod(text.c_str(), &end) : -1;
  if (!plain || end == text.c_str() || *end != '\0' || !(n >= low && n <= high)) {
    char limits[80];
    std::snprintf(limits, sizeof limits, " takes millimetres from %g to %g, not '", low, high);
    usage_error(a, std::string(option) + limits + shown(text) + "'");
    return false;
  }
  *value = n;
  return true;
}

int run_cut(arguments& a) {
  cut_command_options options;
  options.output = a.output;
  options.force = a.force;
  options.quiet = a.quiet;
  if (!number_option(a, "--rows-per-beat", a.rows_per_beat, 1, 64, &options.rows_per_beat) ||
      !millimetre_option(a, "--bed", a.bed, shortest_bed, longest_bed, &options.cut.bed) ||
      !millimetre_option(a, "--kerf", a.kerf, 0, widest_kerf, &options.cut.kerf))
    return exit_usage;
  const int status = apply_profile_options(a.profile, a.command, &options.cut.profile);
  if (status != exit_ok) return status;
  if (options.cut.kerf >= options.cut.profile.hole)
    return usage_error(a, "--kerf must be less than a hole's width");
  return cut_roll(a.files[0], options);
}

// vok diff
void define_diff(CLI::App* app, arguments* a) {
  add_files(app, a, "A B", "two rolls, or scores (converted first), or one of each");
  app->add_flag("--stat", a->stat, "only the summary: how many rows and notes differ");
  app->add_option("--color", a->colour,
                  "auto (on a terminal, unless NO_COLOR is set), always or never")
      ->type_name("WHEN");
}

int run_diff(arguments& a) {
  if (a.files.size() != 2)
    return usage_error(a, "compares two files, not " + std::to_string(a.files.size()));
  bool terminal = false;
  diff_command_options options;
  options.stat = a.stat;
  if (!colour_option(a, stdout, &options.colour, &terminal)) return exit_usage;
  return diff_files(a.files[0], a.files[1], options);
}

// vok print
print_options printing;

void define_print(CLI::App* app, arguments* a) {
  add_files(app, a, "ROLL", "the roll file or score to print");
  add_output(app, a, "the PDF file (NAME.pdf beside the roll); - for standard output");
  add_force(app, a);
  add_quiet(app, a);
  add_print_options(app, &printing);
}

int run_print(arguments& a) {
  printing.output = a.output;
  printing.force = a.force;
  printing.quiet = a.quiet;
  return print_strips(a.files[0], printing);
}

// vok lsp
void define_lsp(CLI::App* /*app*/, arguments* /*a*/) {}

int run_lsp(arguments& /*a*/) { return serve_standard_streams(); }

struct command {
  const char* name;
  const char* file;  // what it reads, for messages; null: no files
  bool several;      // it takes several files
  int trouble;       // the status for a file that cannot be read or written
  const char* summary;
  const char* example;
  void (*define)(CLI::App* app, arguments* a);
  int (*run)(arguments& a);
};

const command commands[] = {
    {"check", "score", true, exit_problem, "report every problem of each score as FILE:LINE:COLUMN",
     "Example: vok check song.txt (vok check --fix song.txt mends what it can)", define_check,
     run_check},
    {"compile", "score", true, exit_problem, "convert scores into roll files, as vok_compiler does",
     "Example: vok compile song.txt (writes song.vok)", define_compile, run_compile},
    {"show", "roll file or score", true, exit_problem,
     "print rolls (or scores) in the terminal, a line of 41 columns for each row",
     "Example: vok show --rows 1:16 song.vok", define_show, run_show},
    {"svg", "roll file or score", false, exit_problem,
     "draw a roll (or a score) as an SVG picture of the strip",
     "Example: vok svg song.vok (writes song.svg)", define_svg, run_svg},
    {"cut", "roll file or score", false, exit_problem,
     "draw the strip in millimetres for a laser or vinyl cutter, in pieces that fit its bed",
     "Example: vok cut song.vok --bed 300 --kerf 0.2 (writes song.cut.svg)", define_cut, run_cut},
    {"score", "roll file or score", false, exit_problem,
     "write a score that converts into the same roll", "Example: vok score song.vok -o copy.txt",
     define_score, run_score},
    {"import", "MIDI file or MusicXML", false, exit_problem,
     "turn a MIDI file or a MusicXML score into a score that fits the instrument",
     "Example: vok import song.mid --track 2 (writes song.txt)", define_import, run_import},
    {"diff", "roll files or scores", true, exit_usage, "compare two rolls (or scores) row by row",
     "Example: vok diff old.vok new.vok (exit status 0 the same, 1 different, 2 trouble)",
     define_diff, run_diff},
    {"lsp", nullptr, false, exit_problem,
     "serve editors as a language server on standard input and output",
     "Example: vok lsp (started by the editor; see docs/editors.md)", define_lsp, run_lsp},
    {"midi", "roll file or score", false, exit_problem,
     "turn a roll (or a score) into a MIDI file to listen to",
     "Example: vok midi song.vok --bpm 120 (writes song.mid)", define_midi, run_midi},
    {"print", "roll file or score", false, exit_problem,
     "write a PDF of the strip at real scale, to print and punch",
     "Example: vok print song.txt --paper letter (writes song.pdf)", define_print, run_print},
};

const command* find_command(const std::string& name) {
  for (const command& c : commands)
    if (name == c.name) return &c;
  return nullptr;
}

// The number of single-character edits from |a| to |b|.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The option of |app| that the unknown option |given| ("--fixx", "--tempo=90")
// most likely meant: the one it names by another word, else the nearest one
// spelt within two edits, or the only one it begins; empty when none is near.
std::string nearest_option(const CLI::App& app, const std::string& given) {
  const std::string name = given.substr(0, given.find('='));
  if (name.size() < 2 || name[0] != '-') return "";
  static const char* const other_words[][2] = {
      {"--tempo", "--bpm"},         {"--speed", "--bpm"},    {"--instrument", "--program"},
      {"--transpose", "--shift"},   {"--out", "--output"},   {"--colour", "--color"},
      {"--rpb", "--rows-per-beat"}, {"--tracks", "--track"}, {"--channels", "--channel"},
      {"--parts", "--part"},        {"--voices", "--voice"}, {"--row", "--rows"},
      {"--overwrite", "--force"},   {"--silent", "--quiet"}, {"--strict", "--werror"},
  };
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : option->get_snames()) names.push_back("-" + s);
  }
  const auto known = [&](const std::string& n) {
    return std::find(names.begin(), names.end(), n) != names.end();
  };
  for (const auto& words : other_words)
    if (name == words[0] && known(words[1])) return words[1];
  std::string best;
  std::size_t best_distance = 3;
  for (const std::string& n : names) {
    if (n.size() < 3) continue;  // a single letter is near everything
    const std::size_t d = edit_distance(name, n);
    if (d < best_distance) {
      best = n;
      best_distance = d;
    }
  }
  if (!best.empty() || name.size() < 4) return best;
  for (const std::string& n : names)
    if (n.compare(0, name.size(), name) == 0) {
      if (!best.empty()) return "";  // the start of two
      best = n;
    }
  return best;
}

void print_overview(std::FILE* to) {
  std::fprintf(to,
               "vok: checks scores, converts them into roll files, and shows, draws and "
               "decompiles rolls for the 30-note instrument (G-1 to C-4)\n\n"
               "Usage: vok COMMAND [OPTIONS] FILE...\n\nCommands:\n");
  for (const command& c : commands) std::fprintf(to, "  %-9s%s\n", c.name, c.summary);
  std::fprintf(to,
               "\nRun 'vok help COMMAND' (or 'vok COMMAND --help') for the options of a "
               "command, and 'vok --version' for the version.\n");
}

int unknown_command(const std::string& name) {
  if (!name.empty() && name[0] == '-') {
    std::fprintf(stderr, "vok: %s: not an option of vok itself; options come after the command\n",
                 shown(name).c_str());
  } else {
    std::fprintf(stderr, "vok: '%s' is not a vok command\n", shown(name).c_str());
    std::vector<const char*> near;
    for (const command& c : commands)
      if (edit_distance(name, c.name) <= 2 ||
          (name.size() >= 2 && std::strncmp(c.name, name.c_str(), name.size()) == 0))
        near.push_back(c.name);
    if (!near.empty()) {
      std::fprintf(stderr, "did you mean ");
      for (std::size_t i = 0; i < near.size(); ++i)
        std::fprintf(stderr, "%s'%s'", i == 0 ? "" : i + 1 == near.size() ? " or " : ", ", near[i]);
      std::fprintf(stderr, "?\n");
    }
  }
  std::fprintf(stderr, "Run 'vok help' for the list of commands.\n");
  return exit_usage;
}

// Runs |c|. What went wrong in it (memory, most likely: nothing half done is
// kept), and output that did not all arrive, give its status for trouble: a
// write that failed is never success, nor "they differ".
int run_command(const command& c, arguments& a) {
  int status;
  try {
    status = c.run(a);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vok: %s\n", e.what());
    status = c.trouble;
  }
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "vok: standard output cannot be written\n");
  std::clearerr(stdout);
  return worse(status, c.trouble);
}

// The parser of |c|'s command line, its options set into |a|.
void set_up(CLI::App* app, const command& c, arguments* a) {
  a->command = c.name;
  app->description(c.summary);
  app->footer(c.example);
  app->set_help_flag("-h,--help", "print this help");
  c.define(app, a);
}

int help(const std::string& name) {
  const command* c = find_command(name);
  if (!c) return unknown_command(name);
  arguments a;
  CLI::App app{"", std::string("vok ") + c->name};
  set_up(&app, *c, &a);
  std::fputs(app.help().c_str(), stdout);
  return exit_ok;
}

int run(int argc, char** argv) {
  use_utf8_console();
  if (argc < 2) {
    print_overview(stderr);
    return exit_usage;
  }
  const std::string first = argv[1];
  if (first == "--version" || first == "-V") {
    std::printf("%s\n", version);
    return exit_ok;
  }
  if (first == "help" || first == "--help" || first == "-h") {
    if (argc > 3) {
      std::fprintf(stderr, "vok: help: names one command\n");
      return exit_usage;
    }
    if (argc == 3) return help(argv[2]);
    print_overview(stdout);
    return exit_ok;
  }
  const command* c = find_command(first);
  if (!c) return unknown_command(first);
  arguments a;
  CLI::App app{"", std::string("vok ") + c->name};
  set_up(&app, *c, &a);
  try {
    app.parse(argc - 1, argv + 1);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return exit_ok;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "vok: %s: %s\n", c->name, shown(e.what()).c_str());
    for (const std::string& extra : app.remaining()) {
      const std::string near = nearest_option(app, extra);
      if (!near.empty()) {
        std::fprintf(stderr, "did you mean %s?\n", near.c_str());
        break;
      }
    }
    std::fprintf(stderr, "Run 'vok help %s' for its options.\n", c->name);
    return exit_usage;
  }
  if (!c->file) {
    if (!a.files.empty()) return usage_error(a, "takes no files");
    return run_command(*c, a);
  }
  if (a.files.empty()) return usage_error(a, std::string("name the ") + c->file + " to read");
  if (!c->several && a.files.size() > 1)
    return usage_error(
        a, std::string("reads one ") + c->file + ", not " + std::to_string(a.files.size()));
  return run_command(*c, a);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** wide_argv) {
  char** argv = utf8_arguments(argc, wide_argv);
#else
int main(int argc, char** argv) {
#endif
  int status;
  try {
    status = run(argc, argv);
  } catch (const std::exception& e) {  // memory, most likely: nothing half done is kept
    std::fprintf(stderr, "vok: %s\n", e.what());
    status = exit_problem;
  }
  // Whatever the command, output that did not arrive is a failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "vok: standard output cannot be written\n");
    status = worse(status, exit_problem);
  }
  return status;
}
