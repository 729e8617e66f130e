// The roll of a score as far as its rows go, errors and all: each note
// line's known tokens make its row, its unknown ones are left out and the row
// is named as faulty; a TRANSPOSE out of range is passed over; the rows end
// at END or at the end of the file. What the page draws while a score is
// being typed, so that its picture does not jump at each half-typed note.
// vok_compiler's verdict and roll are convert()'s, never this.
#ifndef VOK_LENIENT_ROLL_H
#define VOK_LENIENT_ROLL_H

#include <cstdio>
#include <vector>

// Writes the roll of the score open as |score| to |roll|, and the rows (from
// 1) that had unknown tokens to |faulty|, in order. Returns the rows written.
long write_lenient_roll(std::FILE* score, std::FILE* roll, std::vector<long>* faulty);

#endif  // VOK_LENIENT_ROLL_H
