#include "midi_export.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "conversion.h"
#include "exit_status.h"
#include "input_file.h"
#include "midi_file.h"
#include "output_file.h"
#include "platform_files.h"
#include "roll_reader.h"
#include "roll_source.h"
#include "score_timing.h"

namespace {

constexpr int ticks_per_row = 96;
constexpr int lowest_key = lowest_midi_key;
constexpr std::uint8_t velocity = 100;

// The tempo meta event's bytes: a quarter note's microseconds.
std::string tempo_bytes(double bpm) {
  const auto tempo = static_cast<std::uint32_t>(std::lround(60000000.0 / bpm));
  const char bytes[] = {static_cast<char>(tempo >> 16), static_cast<char>(tempo >> 8),
                        static_cast<char>(tempo)};
  return std::string(bytes, 3);
}

// The track's events: the name, the tempo, the instrument, then each row's
// notes, ended where the next row starts (in held mode, where the run of
// rows that has the note ends), and the tempo changes at their rows.
bool write_track(midi_writer* w, std::FILE* roll_file, const char* name, const std::string& header,
                 const export_options& options, const timing& time) {
  if (!header.empty()) write_midi_meta(w, 0, 0x03, header);
  std::size_t next_tempo = 0;
  const std::uint8_t program[] = {0xC0, static_cast<std::uint8_t>(options.program - 1)};
  write_midi_event(w, 0, program, 2);
  std::rewind(roll_file);
  roll_reader roll;
  start_roll(&roll, roll_file, name, true);
  char row[row_length];
  bool sounding[note_count] = {};
  std::uint64_t tick = 0;
  long row_number = 0;
  bool more = true;
  while (more) {
    more = next_roll_row(&roll, row);
    for (; next_tempo < time.tempos.size() && time.tempos[next_tempo].row <= row_number;
         ++next_tempo)
      write_midi_meta(w, tick, 0x51, tempo_bytes(time.tempos[next_tempo].bpm));
    if (!more) break;
    ++row_number;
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
  if (!open_input(&in, name, "r", "roll file or score")) return exit_problem;
  const char* const shown_name = in.shown.c_str();
  roll_source source;
  if (!open_roll_source(in.file, shown_name, "not played", &source)) {
    close_input(&in);
    return exit_problem;
  }
  timing time = source.time;
  std::FILE* const roll_file = source.roll;
  if (options.bpm > 0) time.tempos.assign(1, tempo_change{0, static_cast<double>(options.bpm)});
  if (options.rows_per_beat > 0) time.rows_per_beat = options.rows_per_beat;
  const roll_summary summary = summarize_roll(roll_file, shown_name);
  int status = exit_ok;
  const std::string target = options.output.empty() ? name_beside(name, ".mid") : options.output;
  output_file out;
  std::string why;
  midi_writer counting{nullptr};
  if (summary.errors > 0) {
    std::fprintf(stderr, "vok: %s: damaged, no MIDI file written\n", shown_name);
    status = exit_problem;
  } else {
    // A first pass counts the track's bytes, which the file gives before them.
    write_track(&counting, roll_file, shown_name, summary.header, options, time);
    if (counting.length > 0xFFFFFFFFu) {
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
  midi_writer w{out.file};
  write_midi_header(&w, time.rows_per_beat * ticks_per_row, counting.length);
  write_track(&w, roll_file, shown_name, summary.header, options, time);
  close_roll_source(&source);
  close_input(&in);
  if (w.failed) {
    abandon_output(&out);
    return refuse_output(target, "cannot be written");
  }
  return finish_output(&out, options.quiet);
}
