#include "midi_export.h"

#include <cstdio>
#include <cstring>

#include "exit_status.h"
#include "input_file.h"
#include "midi_file.h"
#include "output_file.h"
#include "roll_reader.h"

namespace {

constexpr int ticks_per_row = 96;
constexpr int lowest_key = 31;  // G-1 is MIDI key 31; C-4 is 60, middle C
constexpr std::uint8_t velocity = 100;

// The track's events: the name, the tempo, the instrument, then each row's
// notes, ended where the next row starts (in held mode, where the run of
// rows that has the note ends).
bool write_track(midi_writer* w, std::FILE* roll_file, const char* name, const std::string& header,
                 const export_options& options) {
  if (!header.empty()) write_midi_meta(w, 0, 0x03, header);
  const std::uint32_t tempo = 60000000u / static_cast<std::uint32_t>(options.bpm);
  const char tempo_bytes[] = {static_cast<char>(tempo >> 16), static_cast<char>(tempo >> 8),
                              static_cast<char>(tempo)};
  write_midi_meta(w, 0, 0x51, std::string(tempo_bytes, 3));
  const std::uint8_t program[] = {0xC0, static_cast<std::uint8_t>(options.program - 1)};
  write_midi_event(w, 0, program, 2);
  std::rewind(roll_file);
  roll_reader roll;
  start_roll(&roll, roll_file, name, true);
  char row[row_length];
  bool sounding[note_count] = {};
  std::uint64_t tick = 0;
  while (next_roll_row(&roll, row)) {
    for (int k = 0; k < note_count; ++k) {
      const bool now = has_note(row, k);
      if (sounding[k] && (!options.held || !now)) {
        const std::uint8_t off[] = {0x80, static_cast<std::uint8_t>(lowest_key + k), 64};
        write_midi_event(w, tick, off, 3);
        sounding[k] = false;
      }
    }
    for (int k = 0; k < note_count; ++k) {
      if (has_note(row, k) && !sounding[k]) {
        const std::uint8_t on[] = {0x90, static_cast<std::uint8_t>(lowest_key + k), velocity};
        write_midi_event(w, tick, on, 3);
        sounding[k] = true;
      }
    }
    tick += ticks_per_row;
  }
  for (int k = 0; k < note_count; ++k)
    if (sounding[k]) {
      const std::uint8_t off[] = {0x80, static_cast<std::uint8_t>(lowest_key + k), 64};
      write_midi_event(w, tick, off, 3);
    }
  write_midi_meta(w, tick, 0x2F, std::string());
  return !w->failed;
}

}  // namespace

int export_midi(const std::string& name, const export_options& options) {
  input_file in;
  if (!open_input(&in, name, "r", "roll file")) return exit_problem;
  const char* const shown_name = in.shown.c_str();
  const roll_summary summary = summarize_roll(in.file, shown_name);
  if (summary.errors > 0) {
    std::fprintf(stderr, "vok: %s: damaged, no MIDI file written\n", shown_name);
    close_input(&in);
    return exit_problem;
  }
  const std::string target = options.output.empty() ? name_beside(name, ".mid") : options.output;
  // A first pass counts the track's bytes, which the file gives before them.
  midi_writer counting{nullptr};
  write_track(&counting, in.file, shown_name, summary.header, options);
  output_file out;
  std::string why;
  if (!open_output(&out, target, options.force, &in, &why, true)) {
    close_input(&in);
    return refuse_output(target, why);
  }
  midi_writer w{out.file};
  write_midi_header(&w, options.rows_per_beat * ticks_per_row, counting.length);
  write_track(&w, in.file, shown_name, summary.header, options);
  close_input(&in);
  if (w.failed) {
    abandon_output(&out);
    return refuse_output(target, "cannot be written");
  }
  return finish_output(&out, options.quiet);
}
