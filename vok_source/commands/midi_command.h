// vok midi: a format 0 MIDI file that plays a roll.
#ifndef VOK_MIDI_COMMAND_H
#define VOK_MIDI_COMMAND_H

#include <string>

#include "roll_midi.h"

// Writes the MIDI file of the roll or score |name|; a damaged roll or a
// score with errors is refused. A score plays at the tempo its remarks give
// ("tempo 120 bpm, 4 rows per beat" in the header's remark, "tempo N bpm" in
// the remark of a row where it changes), unless |options| set it.
// Returns the exit status.
int export_midi(const std::string& name, const export_options& options);

#endif  // VOK_MIDI_COMMAND_H
