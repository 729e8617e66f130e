// A song as vok import reads it, from a Standard MIDI File (midi_file.h) or
// a notated score (musicxml.h): its notes, tracks, time signatures, tempos
// and bars, and where it came from. A MIDI file's tracks and channels are
// its own; a notated score's parts are the tracks and its voices the
// channels, its times exact as written.
#ifndef VOK_SONG_H
#define VOK_SONG_H

#include <cstdint>
#include <string>
#include <vector>

// Where a song was read from, which says what its tracks and channels are.
enum class song_origin {
  midi_file,      // a MIDI file: its tracks, and channels 1 to 16 (10 the drums)
  notated_score,  // a notated score: its parts, and the voices of each
};

// The word for a track of a song from |origin| ("track" or "part"), and for
// a channel ("channel" or "voice").
const char* track_word(song_origin origin);
const char* channel_word(song_origin origin);

// A note in 16 bytes, so that a song of millions of notes fits in memory.
struct song_note {
  std::uint64_t onset;   // ticks from the start of the file
  std::uint32_t length;  // ticks to its note-off (the end of its track when it has none),
                         // at most 2^32 - 1
  std::uint8_t key;      // 0..127, 60 is middle C
  std::uint8_t channel;  // 1..16
  std::uint16_t track;   // 1..
  std::uint64_t end() const { return onset + length; }
};

struct song_track {
  std::string name;            // its first track name, if any
  std::uint16_t channels = 0;  // bit c-1 for each channel c with notes
  long notes = 0;
  int lowest = -1;
  int highest = -1;
};

struct song_time_signature {
  std::uint64_t tick;
  int numerator;
  int denominator;  // a power of two
};

struct song_tempo {
  std::uint64_t tick;
  std::uint32_t microseconds;  // a quarter note's
};

struct song_bar {
  std::uint64_t tick;
  long number;  // as the score numbers it (0 for a pickup bar), -1 when it has none
};

struct song_data {
  // A notated score's times are exact as written, so no chords are gathered
  // and every voice is taken.
  song_origin origin = song_origin::midi_file;
  int format = 0;
  int division = 0;              // ticks per quarter note
  std::vector<song_note> notes;  // by onset, then by track
  std::vector<song_track> tracks;
  std::vector<song_time_signature> signatures;  // by tick
  std::vector<song_tempo> tempos;               // by tick
  std::string title;                            // the score's header, when known
  std::string composer;                         // for the header's remark
  std::vector<song_bar> bars;  // by tick; the time signatures count bars when empty
  // A MIDI file's channel events without a status byte right after a meta or
  // system exclusive event, read with the running status before it, and the
  // byte offset of the first.
  long running_after_system = 0;
  std::uint64_t first_running_after_system = 0;
};

#endif  // VOK_SONG_H
