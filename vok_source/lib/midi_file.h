// Standard MIDI Files, read and written here: the format is small and fixed.
// The reader takes formats 0 and 1 with a ticks-per-quarter division and
// keeps the notes and the meta events that matter; anything it cannot read
// is damage at a byte offset, never a crash, a hang or an allocation the file
// asks for. The writer streams a format 0 file.
#ifndef VOK_MIDI_FILE_H
#define VOK_MIDI_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "diagnostics.h"
#include "song.h"

// Reads the MIDI file open as |file| into |song|; without |keep_notes| only
// the tracks' figures are kept, not the notes. Returns true, or false with
// "damaged at byte N: WHAT" or why the file is refused (format 2, SMPTE
// time) in |why|. Memory grows by 16 bytes a note kept, and no more.
bool read_midi(std::FILE* file, song_data* song, problem* why, bool keep_notes = true);

// Writes a format 0 file of one track to |out|, event by event. Events are
// given in time order; midi_writer counts the bytes, so a first pass with a
// null |out| finds the track's length for the second.
struct midi_writer {
  std::FILE* out;
  std::uint64_t length = 0;  // bytes of track events so far
  std::uint64_t last = 0;    // tick of the last event
  bool failed = false;
};

void write_midi_header(midi_writer* w, int division, std::uint64_t track_length);
void write_midi_event(midi_writer* w, std::uint64_t tick, const std::uint8_t* bytes,
                      std::size_t count);
void write_midi_meta(midi_writer* w, std::uint64_t tick, int type, const std::string& data);

#endif  // VOK_MIDI_FILE_H
