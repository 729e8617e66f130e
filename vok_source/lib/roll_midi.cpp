/*
 * Turns a roll into MIDI track events with one function, write_track(), which is run twice.
 * roll_midi_length() runs it with no stream, just to count bytes; write_roll_midi() puts that
 * count in the file header and runs it again to write. Both runs need the same roll, header,
 * options and timing, or the length announced would not match the track.
 */
#include "roll_midi.h"

#include <cmath>
#include <vector>

#include "midi_file.h"
#include "note_names.h"
#include "roll_output.h"
#include "roll_reader.h"
#include "score_timing.h"

namespace {

constexpr int ticks_per_row = 96;
constexpr std::uint8_t velocity = 100;

// The tempo meta event's bytes: a quarter note's microseconds.
std::string tempo_bytes(double bpm) {
  // For 120 bpm this is 60000000 / 120 = 500000, or 0x07A120, sent high byte first as 07 A1 20.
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
  // Programs count from 1 in the options but from 0 in the MIDI message.
  const std::uint8_t program[] = {0xC0, static_cast<std::uint8_t>(options.program - 1)};
  write_midi_event(w, 0, program, 2);
  std::rewind(roll_file);
  roll_reader roll;
  start_roll(&roll, roll_file, name, count_only);
  char row[row_length];
  bool sounding[note_count] = {};
  std::uint64_t tick = 0;
  long row_number = 0;
  bool more = true;
  while (more) {
    more = next_roll_row(&roll, row);
    // row_number still counts the rows before this one, so a change at row 4 (from 0) lands on
    // tick 384, ahead of that row's notes. The pass after the last row writes changes placed at
    // the roll's end.
    for (; next_tempo < time.tempos.size() && time.tempos[next_tempo].row <= row_number;
         ++next_tempo)
      write_midi_meta(w, tick, 0x51, tempo_bytes(time.tempos[next_tempo].bpm));
    if (!more) break;
    ++row_number;
    // Note-offs come before the note-ons of the same tick, so that a key on two rows running is
    // released before it is struck again.
    for (int k = 0; k < note_count; ++k) {
      const bool now = has_note(row, k);
      if (sounding[k] && (!options.held || !now)) {
        const std::uint8_t off[] = {0x80, static_cast<std::uint8_t>(midi_key_of(k)), 64};
        write_midi_event(w, tick, off, 3);
        sounding[k] = false;
      }
    }
    for (int k = 0; k < note_count; ++k) {
      if (has_note(row, k) && !sounding[k]) {
        const std::uint8_t on[] = {0x90, static_cast<std::uint8_t>(midi_key_of(k)), velocity};
        write_midi_event(w, tick, on, 3);
        sounding[k] = true;
      }
    }
    tick += ticks_per_row;
  }
  // tick is already one row past the last, so these notes get their full length.
  for (int k = 0; k < note_count; ++k)
    if (sounding[k]) {
      const std::uint8_t off[] = {0x80, static_cast<std::uint8_t>(midi_key_of(k)), 64};
      write_midi_event(w, tick, off, 3);
    }
  write_midi_meta(w, tick, 0x2F, std::string());
  return !w->failed;
}

}  // namespace

std::uint64_t roll_midi_length(std::FILE* roll, const char* name, const std::string& header,
                               const export_options& options, const timing& time) {
  midi_writer counting{nullptr};
  write_track(&counting, roll, name, header, options, time);
  return counting.length;
}

bool write_roll_midi(std::FILE* roll, const char* name, const std::string& header,
                     const export_options& options, const timing& time, std::uint64_t track_length,
                     std::FILE* out) {
  midi_writer w{out};
  write_midi_header(&w, time.rows_per_beat * ticks_per_row, track_length);
  return write_track(&w, roll, name, header, options, time);
}
