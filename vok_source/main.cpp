// vok: the companion of vok_compiler. Checks scores with line and column,
// converts many at once, and shows, draws and decompiles roll files.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "compile.h"
#include "decompile.h"
#include "exit_status.h"
#include "input_file.h"
#include "midi_export.h"
#include "midi_import.h"
#include "platform_files.h"
#include "roll_reader.h"
#include "row_range.h"
#include "show.h"
#include "svg.h"

namespace {

const char version[] = "vok 1.1 (roll format VOK,1.1)";

int check_files(const std::vector<std::string>& scores, bool werror) {
  int status = exit_ok;
  for (const std::string& score : scores) {
    const bool from_input = score == "-";
    std::FILE* file = from_input ? stdin : open_input(score.c_str(), "r", "score");
    if (!file) {
      status = worse(status, exit_usage);
      continue;
    }
    const check_result result = check_score(file, from_input ? "<stdin>" : score.c_str());
    if (!from_input) std::fclose(file);
    if (result.unreadable)
      status = worse(status, exit_usage);
    else if (result.counts.errors > 0 || (werror && result.counts.warnings > 0))
      status = worse(status, exit_problem);
  }
  return status;
}

// Reads --rows into |range|, or says why not.
bool rows_option(const std::string& text, row_range* range) {
  if (text.empty() || parse_row_range(text, range)) return true;
  std::fprintf(stderr, "vok: --rows takes A:B, rows counted from 1 (A: and :B too), not %s\n",
               text.c_str());
  return false;
}

int run(int argc, char** argv) {
  use_utf8_console();
  CLI::App app{
      "vok: checks scores, converts them into roll files, and shows, draws and "
      "decompiles rolls for the 30-note instrument (G-1 to C-4)",
      "vok"};
  app.set_version_flag("--version", version);
  app.require_subcommand(1);
  app.footer("Run 'vok COMMAND --help' for the options of a command.");

  std::vector<std::string> files;
  std::string output;
  std::string rows;
  bool werror = false;
  bool quiet = false;
  bool force = false;

  CLI::App* check =
      app.add_subcommand("check", "report every problem of each score as FILE:LINE:COLUMN");
  check->add_option("SCORE", files, "scores to check; - reads one from standard input")->required();
  check->add_flag("--werror", werror, "count warnings as errors");

  CLI::App* compile =
      app.add_subcommand("compile", "convert scores into roll files, as vok_compiler does");
  compile->add_option("SCORE", files, "scores to convert")->required();
  compile->add_option("-o,--output", output,
                      "the roll file of a single score; - for standard output");
  compile->add_flag("-q,--quiet", quiet, "do not name each roll file written");

  CLI::App* show = app.add_subcommand("show", "print rolls in the terminal");
  show->add_option("ROLL", files, "roll files to show")->required();
  show->add_option("--rows", rows, "show only rows A to B (A:B, A: or :B)");

  CLI::App* svg = app.add_subcommand("svg", "draw a roll as an SVG picture of the strip");
  svg->add_option("ROLL", files, "the roll file to draw")->required()->expected(1);
  svg->add_option("-o,--output", output,
                  "the picture's file (NAME.svg beside the roll); - for standard output");
  svg->add_option("--rows", rows, "draw only rows A to B (A:B, A: or :B)");

  CLI::App* score = app.add_subcommand("score", "write a score that converts into the same roll");
  score->add_option("ROLL", files, "the roll file to decompile")->required()->expected(1);
  score->add_option("-o,--output", output, "the score's file (standard output when not given)");
  score->add_flag("-f,--force", force, "replace an existing file");

  import_options import;
  std::string shift = "auto";
  std::string out_of_range = "fold";
  CLI::App* import_command =
      app.add_subcommand("import", "turn a MIDI file into a score that fits the instrument");
  import_command->add_option("SONG", files, "the MIDI file (formats 0 and 1)")
      ->required()
      ->expected(1);
  import_command->add_option("-o,--output", import.output,
                             "the score's file (NAME.txt beside the song); - for standard output");
  import_command->add_flag("-f,--force", import.force, "replace an existing file");
  import_command->add_flag("--list", import.list,
                           "list the tracks, with their names, channels and notes");
  import_command
      ->add_option("--track", import.tracks, "the tracks to take (from 1; a list allowed)")
      ->delimiter(',')
      ->check(CLI::Range(1, 65535));
  import_command
      ->add_option("--channel", import.channels, "the channels to take (1 to 16; a list allowed)")
      ->delimiter(',')
      ->check(CLI::Range(1, 16));
  import_command
      ->add_option("--rows-per-beat", import.rows_per_beat,
                   "rows for a quarter note (the smallest of 1 to 16 that fits every onset)")
      ->check(CLI::Range(1, 64));
  import_command->add_option("--shift", shift, "semitones, or auto: the most onsets in range");
  import_command->add_option("--out-of-range", out_of_range, "fold (by octaves into range) or drop")
      ->check(CLI::IsMember({"fold", "drop"}));
  import_command->add_flag("--held", import.held,
                           "mark every row a note sounds, not only its onset");

  export_options midi;
  CLI::App* midi_command = app.add_subcommand("midi", "turn a roll into a MIDI file to listen to");
  midi_command->add_option("ROLL", files, "the roll file")->required()->expected(1);
  midi_command->add_option("-o,--output", midi.output,
                           "the MIDI file (NAME.mid beside the roll); - for standard output");
  midi_command->add_option("--bpm", midi.bpm, "beats a minute (100)")->check(CLI::Range(1, 1000));
  midi_command->add_option("--rows-per-beat", midi.rows_per_beat, "rows for a beat (4)")
      ->check(CLI::Range(1, 64));
  midi_command->add_option("--program", midi.program, "the General MIDI instrument, 1 to 128 (1)")
      ->check(CLI::Range(1, 128));
  midi_command->add_flag("--held", midi.held,
                         "a note on consecutive rows sounds once, for all of them");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return exit_usage;
  }

  row_range range;
  if (!rows_option(rows, &range)) return exit_usage;
  if (check->parsed()) return check_files(files, werror);
  if (compile->parsed()) {
    if (!output.empty() && files.size() != 1) {
      std::fprintf(stderr, "vok: -o names the roll file of a single score\n");
      return exit_usage;
    }
    compile_options options;
    options.output = output;
    options.quiet = quiet;
    return compile_scores(files, options);
  }
  if (show->parsed()) {
    int status = exit_ok;
    for (const std::string& roll : files) status = worse(status, show_roll(roll.c_str(), range));
    return status;
  }
  if (svg->parsed()) return draw_roll(files[0].c_str(), output, range);
  if (import_command->parsed()) {
    if (shift != "auto") {
      char* end = nullptr;
      const long value = std::strtol(shift.c_str(), &end, 10);
      if (shift.empty() || *end != '\0' || value < -127 || value > 127) {
        std::fprintf(stderr, "vok: --shift takes auto or a number of semitones from -127 to 127\n");
        return exit_usage;
      }
      import.shift_auto = false;
      import.shift = static_cast<int>(value);
    }
    import.fold = out_of_range == "fold";
    return import_midi(files[0].c_str(), import);
  }
  if (midi_command->parsed()) return export_midi(files[0].c_str(), midi);
  return decompile_roll(files[0].c_str(), output, force);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** wide_argv) {
  char** argv = utf8_arguments(argc, wide_argv);
#else
int main(int argc, char** argv) {
#endif
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {  // memory, most likely: nothing half done is kept
    std::fprintf(stderr, "vok: %s\n", e.what());
    return exit_usage;
  }
}
