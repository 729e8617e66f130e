#include "roll_output.h"

#include <cstring>

const char note_table[note_count][4] = {
    "G-1", "G#1", "A-1", "A#1", "B-1", "C-2", "C#2", "D-2", "D#2", "E-2",
    "F-2", "F#2", "G-2", "G#2", "A-2", "A#2", "B-2", "C-3", "C#3", "D-3",
    "D#3", "E-3", "F-3", "F#3", "G-3", "G#3", "A-3", "A#3", "B-3", "C-4",
};

namespace {

constexpr char empty_mark = '@';  // 0x40: a row character without notes
constexpr int first_note_octave = 1;
constexpr int first_note_semitone = 7;  // G, counted from C

// Semitones above C of the pitch letters "A" to "G", natural and sharp; -1
// where the sharp names no key of its own (E# and B#).
const int letter_semitone[7][2] = {
    {9, 10}, {11, -1}, {0, 1}, {2, 3}, {4, -1}, {5, 6}, {7, 8},
};

}  // namespace

void start_row(char row[row_length]) { std::memset(row, empty_mark, row_length); }

int note_index(const char* token) {
  const unsigned letter = static_cast<unsigned char>(token[0]) - 'A';
  if (letter >= 7) return -1;
  int accidental;
  if (token[1] == '-')
    accidental = 0;
  else if (token[1] == '#')
    accidental = 1;
  else
    return -1;
  const unsigned octave = static_cast<unsigned char>(token[2]) - '0';
  if (octave > 9) return -1;
  const int semitone = letter_semitone[letter][accidental];
  if (semitone < 0) return -1;
  const int k =
      (static_cast<int>(octave) - first_note_octave) * 12 + semitone - first_note_semitone;
  return (k >= 0 && k < note_count) ? k : -1;
}

bool apply_token(char row[row_length], const char* token) {
  const int k = note_index(token);
  if (k >= 0) {
    row[k / 6] = static_cast<char>(row[k / 6] | (0x20 >> (k % 6)));
    return true;
  }
  if (token[0] == 'x' && token[1] == 'x' && token[2] == 'x') {
    std::memset(row, empty_mark, row_length - 1);
    return true;
  }
  return false;
}

bool write_tag_line(std::FILE* roll) { return std::fputs("VOK,1.1\n", roll) != EOF; }

bool write_header_line(std::FILE* roll, const char* header) {
  return std::fputs(header, roll) != EOF && std::putc('\n', roll) != EOF;
}

bool write_row(std::FILE* roll, const char row[row_length]) {
  char line[row_length + 1];
  std::memcpy(line, row, row_length);
  line[row_length] = '\n';
  return std::fwrite(line, 1, sizeof line, roll) == sizeof line;
}

bool write_end_line(std::FILE* roll) { return std::fputs("END\n", roll) != EOF; }
