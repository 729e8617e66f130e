// Roll output: the lines of a roll file, the note table, and the encoding of
// the note tokens of one source line into a row of five characters.
#ifndef VOK_ROLL_OUTPUT_H
#define VOK_ROLL_OUTPUT_H

#include <cstdio>

constexpr int row_length = 5;
constexpr int note_count = 30;

// The 30 notes in rising chromatic order, "G-1" to "C-4". Note k sets the bit
// 0x20 >> (k % 6) of row character k / 6.
extern const char note_table[note_count][4];

// Fills |row| with "@": the row without notes.
void start_row(char row[row_length]);

// Returns the number 0..29 of the note named by the three characters at
// |token|, or -1 when they name none. Stops reading at a NUL, so a token of one
// or two characters at the end of a string is read only as far as it goes.
int note_index(const char* token);

// Applies the token at |token| to |row|: a note sets its bit, "xxx" resets the
// first four characters to "@". Returns false for every other token and then
// leaves |row| unchanged. Reads as note_index() does.
bool apply_token(char row[row_length], const char* token);

// Each writes one line of the roll file, ending in "\n" (the platform's line
// ending on a text-mode stream), and returns false when the stream reports a
// failed write.
bool write_tag_line(std::FILE* roll);
bool write_header_line(std::FILE* roll, const char* header);
bool write_row(std::FILE* roll, const char row[row_length]);
bool write_end_line(std::FILE* roll);

#endif  // VOK_ROLL_OUTPUT_H
