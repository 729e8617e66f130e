// The instrument's notes as every command and the page name and mark them:
// note k (0 for G-1 to 29 for C-4) is note_table[k] of the roll format,
// "G-1", "G#1" ... "C-4".
#ifndef VOK_NOTE_NAMES_H
#define VOK_NOTE_NAMES_H

#include <cstdint>

#include "roll_output.h"

// Whether note k is a sharp: a black key, "C#2".
inline bool is_sharp(int k) { return note_table[k][1] == '#'; }

// Whether note k is a C, where an octave starts ("C-2"). A drawing marks the
// octave of these and of the lowest note.
inline bool starts_octave(int k) { return note_table[k][0] == 'C' && !is_sharp(k); }

// Note k's letter and its octave's digit.
inline char note_letter(int k) { return note_table[k][0]; }
inline char note_octave(int k) { return note_table[k][2]; }

// Writes the names of the notes of |notes| (bit k for note k), lowest
// first, as a score writes a row ("C-2E-2"): 3 characters a note, into
// |out|, which holds note_count * 3. Returns how many it wrote.
int write_note_names(std::uint32_t notes, char* out);

#endif  // VOK_NOTE_NAMES_H
