// vok midi: a format 0 MIDI file that plays a roll.
#ifndef VOK_MIDI_EXPORT_H
#define VOK_MIDI_EXPORT_H

#include <string>

struct export_options {
  std::string output;     // the MIDI file; NAME.mid beside the roll when empty
  int bpm = 0;            // beats per minute; 0: the score's, else 100
  int rows_per_beat = 0;  // 0: the score's, else 4
  int program = 1;        // General MIDI instrument, 1 to 128
  bool held = false;      // a note on consecutive rows sounds once, for all of them
  bool force = false;     // replace an existing file
  bool quiet = false;
};

// Writes the MIDI file of the roll or score |name|; a damaged roll or a
// score with errors is refused. A score plays at the tempo its remarks give
// ("tempo 120 bpm, 4 rows per beat" in the header's remark, "tempo N bpm" in
// the remark of a row where it changes), unless |options| set it.
// Returns the exit status.
int export_midi(const std::string& name, const export_options& options);

#endif  // VOK_MIDI_EXPORT_H
