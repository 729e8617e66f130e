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
#include <vector>

#include "diagnostics.h"

// A note in 16 bytes, so that a song of millions of notes fits in memory.
struct midi_note {
  std::uint64_t onset;   // ticks from the start of the file
  std::uint32_t length;  // ticks to its note-off (the end of its track when it has none),
                         // at most 2^32 - 1
  std::uint8_t key;      // 0..127, 60 is middle C
  std::uint8_t channel;  // 1..16
  std::uint16_t track;   // 1..
  std::uint64_t end() const { return onset + length; }
};

struct midi_track_info {
  std::string name;            // its first track name, if any
  std::uint16_t channels = 0;  // bit c-1 for each channel c with notes
  long notes = 0;
  int lowest = -1;
  int highest = -1;
};

struct midi_time_signature {
  std::uint64_t tick;
  int numerator;
  int denominator;  // a power of two
};

struct midi_tempo {
  std::uint64_t tick;
  std::uint32_t microseconds;  // a quarter note's
};

struct midi_bar {
  std::uint64_t tick;
  long number;  // as the score numbers it (0 for a pickup bar), -1 when it has none
};

struct midi_song {
  int format = 0;
  int division = 0;              // ticks per quarter note
  std::vector<midi_note> notes;  // by onset, then by track
  std::vector<midi_track_info> tracks;
  std::vector<midi_time_signature> signatures;  // by tick
  std::vector<midi_tempo> tempos;               // by tick
  // What a notation file (MusicXML) tells beyond a MIDI file: its times are
  // exact as written, so no chords are gathered and every voice is taken.
  bool notated = false;
  std::string title;           // the score's header, when known
  std::string composer;        // for the header's remark
  std::vector<midi_bar> bars;  // by tick; the time signatures count bars when empty
  // Channel events without a status byte right after a meta or system
  // exclusive event, read with the running status before it, and the byte
  // offset of the first.
  long running_after_system = 0;
  std::uint64_t first_running_after_system = 0;
};

// Reads the MIDI file open as |file| into |song|; without |keep_notes| only
// the tracks' figures are kept, not the notes. Returns true, or false with
// "damaged at byte N: WHAT" or why the file is refused (format 2, SMPTE
// time) in |why|. Memory grows by 16 bytes a note kept, and no more.
bool read_midi(std::FILE* file, midi_song* song, problem* why, bool keep_notes = true);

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
