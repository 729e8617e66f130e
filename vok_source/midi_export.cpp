/*
 * Turns one roll or score into a MIDI file in two passes over the same roll. The input is opened,
 * turned into a roll with its timing, and checked for damage; the first pass then measures the
 * track, and the second writes it with that length in front. The target is opened after the checks
 * and the measuring, so a refused roll never gets that far.
 */
#include "midi_export.h"

#include <cstdio>

#include "exit_status.h"
#include "input_file.h"
#include "output_file.h"
#include "problem_output.h"
#include "roll_reader.h"
#include "roll_source.h"
#include "score_timing.h"

int export_midi(const std::string& name, const export_options& options) {
  input_file in;
  if (!open_input(&in, name, "r", "roll file or score")) return exit_problem;
  const char* const shown_name = in.shown.c_str();
  roll_source source;
  if (!open_roll_source(in.file, shown_name, "not played", &source)) {
    close_input(&in);
    return exit_problem;
  }
  // A copy, so that the options can override the timing of the source. A tempo option replaces the
  // whole list, later changes included.
  timing time = source.time;
  std::FILE* const roll_file = source.roll;
  if (options.bpm > 0) time.tempos.assign(1, tempo_change{0, static_cast<double>(options.bpm)});
  if (options.rows_per_beat > 0) time.rows_per_beat = options.rows_per_beat;
  const roll_summary summary = summarize_roll(roll_file, shown_name, plain_sink());
  int status = exit_ok;
  const std::string target = options.output.empty() ? name_beside(name, ".mid") : options.output;
  output_file out;
  std::string why;
  std::uint64_t length = 0;
  if (summary.errors > 0) {
    std::fprintf(stderr, "vok: %s: damaged, no MIDI file written\n", shown_name);
    status = exit_problem;
  } else {
    // A first pass counts the track's bytes, which the file gives before them.
    length = roll_midi_length(roll_file, shown_name, summary.header, options, time);
    // The length has to fit the track header's four-byte field.
    if (length > longest_midi_track) {
      std::fprintf(stderr, "vok: %s: too long for one MIDI file, none written\n", shown_name);
      status = exit_problem;
    } else if (!open_output(&out, target, options.force, &in, &why, true)) {
      status = refuse_output(target, why);
    }
  }
  if (status != exit_ok) {
    close_roll_source(&source);
    close_input(&in);
    return status;
  }
  // The arguments must match those of the measuring pass, or the length in the header would not
  // match the bytes after it.
  const bool written =
      write_roll_midi(roll_file, shown_name, summary.header, options, time, length, out.file);
  close_roll_source(&source);
  close_input(&in);
  if (!written) {
    // A partly written file is given up here, not finished.
    abandon_output(&out);
    return refuse_output(target, "cannot be written");
  }
  return finish_output(&out, options.quiet);
}
