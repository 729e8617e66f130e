// vok midi: a format 0 MIDI file that plays a roll.
#ifndef VOK_MIDI_EXPORT_H
#define VOK_MIDI_EXPORT_H

#include <string>

struct export_options {
  std::string output;  // the MIDI file; NAME.mid beside the roll when empty
  int bpm = 100;       // beats per minute
  int rows_per_beat = 4;
  int program = 1;     // General MIDI instrument, 1 to 128
  bool held = false;   // a note on consecutive rows sounds once, for all of them
  bool force = false;  // replace an existing file
  bool quiet = false;
};

// Writes the MIDI file of the roll |name|; a damaged roll is refused.
// Returns the exit status.
int export_midi(const std::string& name, const export_options& options);

#endif  // VOK_MIDI_EXPORT_H
