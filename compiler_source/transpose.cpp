#include "transpose.h"

#include <climits>
#include <cstring>

const char semitone_table[semitone_count][3] = {
    "C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-",
};

namespace {

const char transpose_word[] = "TRANSPOSE";
constexpr int transpose_word_length = sizeof transpose_word - 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The blanks a "%d" conversion skips; tab, CR and LF never reach a line.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Position of the two characters at |pitch| in the semitone table, or -1.
int semitone_index(const char* pitch) {
  for (int i = 0; i < semitone_count; ++i)
    if (pitch[0] == semitone_table[i][0] && pitch[1] == semitone_table[i][1]) return i;
  return -1;
}

char shifted(char c, int by) { return static_cast<char>(static_cast<unsigned char>(c) + by); }

}  // namespace

bool is_transpose_line(const char* line) {
  return std::strncmp(line, transpose_word, transpose_word_length) == 0;
}

int read_transpose_amount(const char* line, int current) {
  const char* p = line + transpose_word_length;
  if (*p != ',') return current;
  ++p;
  while (is_blank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!is_digit(*p)) return current;
  // Saturates well above the int range, so the clamp below sees every overflow.
  constexpr long long ceiling = static_cast<long long>(INT_MAX) + 2;
  long long value = 0;
  for (; is_digit(*p); ++p)
    if (value < ceiling) value = value * 10 + (*p - '0');
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool is_valid_transpose(int amount) {
  return amount != 0 && amount >= -max_transpose && amount <= max_transpose;
}

void doTranspose(char* token, int amount) {
  if (token[0] == '\0') return;
  if (token[0] == 'x' && token[1] == 'x' && token[2] == 'x') return;
  const bool has_octave = token[1] != '\0' && token[2] != '\0';
  if (token[1] == 'b') {
    token[0] = token[0] == 'A' ? 'G' : shifted(token[0], -1);
    token[1] = '#';
  }
  if (amount == 0) return;
  const int from = semitone_index(token);
  if (from < 0) return;
  // Stepping one semitone at a time, the octave digit moves at each pass
  // between B and C; that is the floor of the sum divided by the octave.
  const long long sum = from + static_cast<long long>(amount);
  const long long octaves =
      sum >= 0 ? sum / semitone_count : -((semitone_count - 1 - sum) / semitone_count);
  const long long to = sum - octaves * semitone_count;
  token[0] = semitone_table[to][0];
  token[1] = semitone_table[to][1];
  if (has_octave) token[2] = shifted(token[2], static_cast<int>(octaves % 256));
}
