#include "roll_output.h"

#include <cstring>

namespace {

constexpr char empty_mark = '@';  // 0x40: a row character without notes
constexpr int first_note_octave = lowest_octave;
constexpr int first_note_semitone = lowest_pitch;

// Semitones above C of the pitch names, by the letter ("A" to "G") and the
// second character of a token; -1 for every other pair (E#, B#, flats).
struct pitch_table {
  signed char semitone[7][256];
  constexpr pitch_table() : semitone() {
    for (auto& by_letter : semitone)
      for (signed char& s : by_letter) s = -1;
    for (int i = 0; i < semitone_count; ++i)
      semitone[pitch_names[i][0] - 'A'][static_cast<unsigned char>(pitch_names[i][1])] =
          static_cast<signed char>(i);
  }
};
constexpr pitch_table pitches;

// The semitone above C, 0 to 11, of the two characters at |pitch| when they
// are one of the twelve pitch names "C-", "C#", "D-", ... "B-" (black keys as
// sharps), or -1. Stops reading at a NUL.
int pitch_semitone(const char* pitch) {
  const unsigned letter = static_cast<unsigned char>(pitch[0]) - 'A';
  if (letter >= 7) return -1;
  return pitches.semitone[letter][static_cast<unsigned char>(pitch[1])];
}

}  // namespace

void start_row(char row[row_length]) { std::memset(row, empty_mark, row_length); }

int note_number(const char* token) {
  const int semitone = pitch_semitone(token);
  if (semitone < 0) return not_a_note_name;
  const unsigned octave = static_cast<unsigned char>(token[2]) - '0';
  if (octave > 9) return not_a_note_name;
  return (static_cast<int>(octave) - first_note_octave) * 12 + semitone - first_note_semitone;
}

int note_index(const char* token) {
  const int k = note_number(token);
  return (k >= 0 && k < note_count) ? k : -1;
}

bool apply_token(char row[row_length], const char* token) {
  const int k = note_index(token);
  if (k >= 0) {
    set_note(row, k);
    return true;
  }
  if (token[0] == 'x' && token[1] == 'x' && token[2] == 'x') {
    clear_below_g3(row);
    return true;
  }
  return false;
}

namespace {

void hand_over(roll_writer* roll) {
  if (roll->stream && roll->used > 0 &&
      std::fwrite(roll->pending, 1, roll->used, roll->stream) != roll->used)
    roll->failed = true;
  roll->used = 0;
}

// Adds |length| characters and a line feed.
bool put_line(roll_writer* roll, const char* text, std::size_t length) {
  if (roll->used + length + 1 > io_block_size) {
    hand_over(roll);
    if (length + 1 > io_block_size) {  // longer than a block
      if (roll->stream && (std::fwrite(text, 1, length, roll->stream) != length ||
                           std::putc('\n', roll->stream) == EOF))
        roll->failed = true;
      return !roll->failed;
    }
  }
  std::memcpy(roll->pending + roll->used, text, length);
  roll->pending[roll->used + length] = '\n';
  roll->used += length + 1;
  return !roll->failed;
}

}  // namespace

void start_writing(roll_writer* roll, std::FILE* stream) {
  roll->stream = stream;
  roll->used = 0;
  roll->failed = false;
}

bool write_tag_line(roll_writer* roll) { return put_line(roll, roll_tag, roll_tag_length); }

bool write_header_line(roll_writer* roll, const char* header) {
  return put_line(roll, header, std::strlen(header));
}

bool write_row(roll_writer* roll, const char row[row_length]) {
  if (roll->used + row_line_length > io_block_size) return put_line(roll, row, row_length);
  char* at = roll->pending + roll->used;
  std::memcpy(at, row, row_length);
  at[row_length] = '\n';
  roll->used += row_length + 1;
  return !roll->failed;
}

bool make_row_room(roll_writer* roll) {
  hand_over(roll);
  return !roll->failed;
}

bool write_end_line(roll_writer* roll) { return put_line(roll, "END", 3); }

bool flush_roll(roll_writer* roll) {
  hand_over(roll);
  if (roll->stream && std::fflush(roll->stream) != 0) roll->failed = true;
  return !roll->failed;
}
