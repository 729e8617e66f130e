// Transposition: TRANSPOSE lines, flat spellings, and the shifting of a note
// token by a number of semitones, in place.
#ifndef VOK_TRANSPOSE_H
#define VOK_TRANSPOSE_H

constexpr int max_transpose = 20;
constexpr int semitone_count = 12;

// The pitch names of one octave in rising order, black keys as sharps.
constexpr char semitone_table[semitone_count][3] = {
    "C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-",
};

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

// Rewrites the token at |token| in place: "xxx" stays as it is; a "b" as the
// second character is a flat, spelt as the sharp below (Eb becomes D#, Ab
// becomes G#, Cb becomes B#); then a pitch found in the semitone table moves
// |amount| semitones, the octave digit changing by one character code each time
// the pitch passes between B and C. A pitch not in the table stays as it is.
// Only the characters the token has are read or written: a token of one or two
// characters, ended by a NUL, is never extended.
void doTranspose(char* token, int amount);

#endif  // VOK_TRANSPOSE_H
