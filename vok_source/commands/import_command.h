// vok import: the command. Reads a MIDI file or MusicXML (plain or .mxl) by
// name, writes its score beside it or where -o says, under the one rule for
// outputs, and says what it did.
#ifndef VOK_IMPORT_COMMAND_H
#define VOK_IMPORT_COMMAND_H

#include <string>

#include "score_from_song.h"

// Reads the MIDI or MusicXML file |name| and writes a score that
// vok_compiler always converts, or lists its tracks (parts and voices).
// Returns the exit status.
int import_song(const std::string& name, const import_options& options);

#endif  // VOK_IMPORT_COMMAND_H
