// The MIDI file of a roll: a format 0 file of one track that plays the
// roll's rows at a tempo, written to a stream. vok midi writes it to a file,
// and the page offers it as a download.
#ifndef VOK_ROLL_MIDI_H
#define VOK_ROLL_MIDI_H

#include <cstdint>
#include <cstdio>
#include <string>

struct timing;

struct export_options {
  std::string output;     // the MIDI file; NAME.mid beside the roll when empty
  int bpm = 0;            // beats per minute; 0: the score's, else 100
  int rows_per_beat = 0;  // 0: the score's, else 1
  int program = 1;        // General MIDI instrument, 1 to 128
  bool held = false;      // a note on consecutive rows sounds once, for all of them
  bool force = false;     // replace an existing file
  bool quiet = false;
};

// The most bytes a MIDI file's track may have.
constexpr std::uint64_t longest_midi_track = 0xFFFFFFFF;

// The bytes of the track that write_roll_midi() writes for the roll open as
// |roll| (read from its start), named |header|, at |time|.
std::uint64_t roll_midi_length(std::FILE* roll, const char* name, const std::string& header,
                               const export_options& options, const timing& time);

// Writes the MIDI file of the roll open as |roll| to |out|, its track of
// |track_length| bytes as roll_midi_length() counts them; false when a write
// failed.
bool write_roll_midi(std::FILE* roll, const char* name, const std::string& header,
                     const export_options& options, const timing& time, std::uint64_t track_length,
                     std::FILE* out);

#endif  // VOK_ROLL_MIDI_H
