// The instrument's notes as every command and the page name and mark them:
// note k (0 for G-1 to 29 for C-4) is note_table[k] of the roll format,
// "G-1", "G#1" ... "C-4".
#ifndef VOK_NOTE_NAMES_H
#define VOK_NOTE_NAMES_H

#include <cstdint>
#include <string>

#include "roll_output.h"

// Whether |k| is one of the instrument's notes, 0 (G-1) to 29 (C-4).
constexpr bool is_playable(int k) { return k >= 0 && k < note_count; }

// Whether note k is a sharp: a black key, "C#2".
inline bool is_sharp(int k) { return note_table[k][1] == '#'; }

// Whether note k is a C, where an octave starts ("C-2"). A drawing marks the
// octave of these and of the lowest note.
inline bool starts_octave(int k) { return note_table[k][0] == 'C' && !is_sharp(k); }

// Note k's letter and its octave's digit.
inline char note_letter(int k) { return note_table[k][0]; }
inline char note_octave(int k) { return note_table[k][2]; }

// The name of note |k| counted as note_number() counts (0 for G-1, 29 for
// C-4, 31 for "D-4", -1 for "F#1"), inside the range or not: a pitch name of
// pitch_names and the octave, "C#2". Octaves 0 to 9 are one digit, the name
// three characters as a token writes it; past them the octave is written in
// full ("B--1" for -20, "C-10" for 101), a name no token holds.
std::string note_name_of(int k);

// The name of note |k| as a token writes it, "C#2", for octaves 0 to 9; an
// empty string past them, where no token can name the note.
std::string token_name_of(int k);

// The MIDI key of note |k|: 31 for G-1 (0), 60 (middle C) for C-4 (29).
constexpr int midi_key_of(int k) { return lowest_midi_key + k; }

// The note that the three characters at |token| name at TRANSPOSE |amount|,
// as vok_compiler and the check read a token: a flat read as the sharp below
// ("Eb2" as "D#2", "Hb2" as "G#2"), then shifted by |amount| (one a TRANSPOSE
// line may set, or 0) with doTranspose(); counted as note_number() counts, in
// the range or not ("D-4" is 31); not_a_note_name for anything else ("xxx",
// "c-2", "E#2", "C-x"). Stops reading at a NUL, as note_index() does.
int token_note(const char* token, int amount);

// Writes the names of the notes of |notes| (bit k for note k), lowest
// first, as a score writes a row ("C-2E-2"): 3 characters a note, into
// |out|, which holds note_count * 3. Returns how many it wrote.
int write_note_names(std::uint32_t notes, char* out);

#endif  // VOK_NOTE_NAMES_H
