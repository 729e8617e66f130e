// Transposition: TRANSPOSE lines, flat spellings, and the shifting of a note
// token by a number of semitones, in place.
#ifndef VOK_TRANSPOSE_H
#define VOK_TRANSPOSE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "roll_output.h"

constexpr int max_transpose = 20;

// The semitone table: the pitch names of one octave in rising order, black
// keys as sharps.
inline constexpr const char (&semitone_table)[semitone_count][3] = pitch_names;

// True when the first nine characters of |line| are "TRANSPOSE".
bool is_transpose_line(const char* line);

// The amount a TRANSPOSE line sets: the decimal number, optionally signed and
// preceded by blanks, right after "TRANSPOSE,"; whatever follows it is
// ignored. A number beyond the range of an int is clamped to that range. When
// the line has no comma after the nine letters, or no number after the comma,
// returns |current|.
int read_transpose_amount(const char* line, int current);

// True for the amounts a TRANSPOSE line may set: -20 to -1 and 1 to 20.
bool is_valid_transpose(int amount);

// The usual TRANSPOSE line, read from the |length| characters of text at
// |text| (no terminator needed): "TRANSPOSE," and an amount that
// is_valid_transpose() takes, written as one or two digits after an optional
// sign, and nothing after it. Returns true and sets |amount| to what
// read_transpose_amount() reads from such a line; false for every other text.
bool read_plain_transpose(const char* text, std::size_t length, int* amount);

// Rewrites the token at |token| in place: "xxx" stays as it is; a "b" as the
// second character is a flat, spelt as the sharp below (Eb becomes D#, Ab
// becomes G#, Cb becomes B#); then a pitch found in the semitone table moves
// |amount| semitones, the octave digit changing by one character code each time
// the pitch passes between B and C. A pitch not in the table stays as it is.
// Only the characters the token has are read or written: a token of one or two
// characters, ended by a NUL, is never extended. |amount| is one a TRANSPOSE
// line may set, or 0; any other is taken as 0.
void doTranspose(char* token, int amount);

// The notes that three-character tokens name at one transpose amount, for
// the usual line: built from doTranspose() and note_index(), and rebuilt only
// when a TRANSPOSE line changes the amount (a few octave entries alone). A
// token's note is octave[its third character] + pitch[pair_index(its first
// two)], when that lies within 0..29.
struct note_lookup {
  // The semitone above C with flats read, or no_pitch, which no octave brings
  // back into 0..29.
  static constexpr short no_pitch = -10000;
  // The first two characters of a token, as one number below 65536, read in
  // one step; the table is built through it, whatever the byte order.
  static unsigned pair_index(const char* token) {
    std::uint16_t pair;
    std::memcpy(&pair, token, sizeof pair);
    return pair;
  }
  short pitch[1 << 16];
  int octave[256];  // the note number of C in that octave, shifted by the amount
};

// Fills |lookup| for |amount| (-20 to 20).
void build_note_lookup(note_lookup* lookup, int amount);

// Makes a filled |lookup| serve |amount| instead: only the octave part
// changes, a few entries of it.
void set_lookup_amount(note_lookup* lookup, int amount);

// The note 0..29 (as note_index() numbers them) that the three characters at
// |token| name once transposed by the amount |lookup| was built for, exactly
// as doTranspose() then note_index() would find it; -1 for every other token,
// "xxx" included.
inline int lookup_note(const note_lookup* lookup, const char* token) {
  const int note = lookup->octave[static_cast<unsigned char>(token[2])] +
                   lookup->pitch[note_lookup::pair_index(token)];
  return static_cast<unsigned>(note) < 30U ? note : -1;
}

#endif  // VOK_TRANSPOSE_H
