/*
 * Writes a roll as a MIDI file in two passes, one to measure the track and one to write it. Both
 * must be given the same options and timing, or the length stated in the file would not match its
 * bytes. A track that is too long is refused before the target is opened.
 */
#include "midi_command.h"

#include <cstdio>

#include "exit_status.h"
#include "roll_command.h"
#include "score_timing.h"

int export_midi(const std::string& name, const export_options& options) {
  roll_input r;
  if (!open_roll_input(&r, name, "not played", "damaged, no MIDI file written"))
    return exit_problem;
  timing time = r.source.time;
  std::FILE* const roll_file = r.source.roll;
  // A tempo from the command line replaces the whole list, so later tempo changes in the score are
  // dropped as well.
  if (options.bpm > 0) time.tempos.assign(1, tempo_change{0, static_cast<double>(options.bpm)});
  if (options.rows_per_beat > 0) time.rows_per_beat = options.rows_per_beat;
  const std::string target = options.output.empty() ? name_beside(name, ".mid") : options.output;
  output_file out;
  // A first pass counts the track's bytes, which the file gives before them.
  const std::uint64_t length = roll_midi_length(roll_file, r.name, r.summary.header, options, time);
  int status = exit_ok;
  if (length > longest_midi_track) {
    std::fprintf(stderr, "vok: %s: too long for one MIDI file, none written\n", r.name);
    status = exit_problem;
  } else {
    status = open_roll_output(r, &out, target, options.force, true);
  }
  if (status != exit_ok) {
    close_roll_input(&r);
    return status;
  }
  const bool written =
      write_roll_midi(roll_file, r.name, r.summary.header, options, time, length, out.file);
  return finish_roll_output(&r, &out, written, options.quiet);
}
