// vok import: a score that fits the instrument, from a Standard MIDI File.
#ifndef VOK_MIDI_IMPORT_H
#define VOK_MIDI_IMPORT_H

#include <string>
#include <vector>

struct import_options {
  std::string output;         // the score's file; "-" for standard output
  bool force = false;         // replace an existing file
  std::vector<int> tracks;    // the tracks to take (from 1); all when empty
  std::vector<int> channels;  // the channels (1..16); all but 10 when empty
  bool list = false;          // only list the tracks
  int rows_per_beat = 0;      // 0: the smallest that fits every onset
  bool shift_auto = true;
  int shift = 0;      // semitones, when not automatic
  bool fold = true;   // move notes outside the range by octaves, else drop them
  bool held = false;  // a note marks every row it sounds, not its onset alone
};

// Reads the MIDI file |name| and writes a score that vok_compiler always
// converts, or lists its tracks. Returns the exit status.
int import_midi(const char* name, const import_options& options);

#endif  // VOK_MIDI_IMPORT_H
