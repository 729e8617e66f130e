#include "transpose.h"

#include <climits>
#include <cstring>

#include "roll_output.h"

namespace {

const char transpose_word[] = "TRANSPOSE";
constexpr int transpose_word_length = sizeof transpose_word - 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The blanks a "%d" conversion skips; tab, CR and LF never reach a line.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// For a pitch |from| of the semitone table shifted by an amount within
// max_transpose, at index from + amount + max_transpose: the pitch it lands on
// and the octaves it passes, the floor of the sum over twelve.
struct step_table {
  static constexpr int size = semitone_count + 2 * max_transpose;
  int pitch[size];
  int octaves[size];
  constexpr step_table() : pitch(), octaves() {
    for (int i = 0; i < size; ++i) {
      const int sum = i - max_transpose;
      const int floor = (sum + 2 * semitone_count) / semitone_count - 2;
      octaves[i] = floor;
      pitch[i] = sum - floor * semitone_count;
    }
  }
};
constexpr step_table steps;

// Where the first two characters of a token name a pitch of the semitone
// table, once a flat is read as the sharp below, that pitch's place in the
// table, by the letter ("A" to "H", since H flat is G sharp) and the second
// character; -1 everywhere else (E#, B#, Cb, Fb and the rest).
constexpr unsigned spelled_letters = 8;
struct spelled_table {
  int semitone[spelled_letters][256];
  constexpr spelled_table() : semitone() {
    for (auto& by_letter : semitone)
      for (int& place : by_letter) place = -1;
    for (int i = 0; i < semitone_count; ++i) {
      const unsigned letter = static_cast<unsigned>(semitone_table[i][0] - 'A');
      semitone[letter][static_cast<unsigned char>(semitone_table[i][1])] = i;
      if (semitone_table[i][1] != '#') continue;
      // The letters whose flat step lands on this letter: the one above it,
      // and A as well for G.
      semitone[letter + 1][static_cast<unsigned char>('b')] = i;
      if (semitone_table[i][0] == 'G') semitone[0][static_cast<unsigned char>('b')] = i;
    }
  }
};
constexpr spelled_table spelled;

char shifted(char c, int by) {
  return static_cast<char>(static_cast<unsigned char>(static_cast<unsigned char>(c) + by));
}

}  // namespace

bool is_transpose_line(const char* line) {
  return line[0] == 'T' && std::strncmp(line, transpose_word, transpose_word_length) == 0;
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

bool read_plain_transpose(const char* text, std::size_t length, int* amount) {
  constexpr char start[] = "TRANSPOSE,";
  constexpr std::size_t start_length = sizeof start - 1;
  // The start, a sign or none, and one or two digits.
  if (length <= start_length || length > start_length + 3 ||
      std::memcmp(text, start, start_length) != 0)
    return false;
  std::size_t i = start_length;
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  if (i == length) return false;
  int value = 0;
  for (; i < length; ++i) {
    if (!is_digit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (!is_valid_transpose(value)) return false;
  *amount = value;
  return true;
}

void doTranspose(char* token, int amount) {
  const unsigned letter = static_cast<unsigned char>(token[0]) - 'A';
  const int from = letter < spelled_letters
                       ? spelled.semitone[letter][static_cast<unsigned char>(token[1])]
                       : -1;
  if (from < 0) {
    // "xxx", a pitch outside the semitone table, or no token at all: only the
    // flat step applies, and the stepping stops at once.
    if (token[0] != '\0' && token[1] == 'b') {
      token[0] = token[0] == 'A' ? 'G' : shifted(token[0], -1);
      token[1] = '#';
    }
    return;
  }
  // Stepping one semitone at a time, the octave digit moves at each pass
  // between B and C: by the floor of the sum over the octave. Every caller
  // passes an amount a TRANSPOSE line may set (or 0); the table holds no other.
  if (amount < -max_transpose || amount > max_transpose) amount = 0;
  const int sum = from + amount + max_transpose;
  const int to = steps.pitch[sum];
  const int octaves = steps.octaves[sum];
  token[0] = semitone_table[to][0];
  token[1] = semitone_table[to][1];
  // The second character is "-", "#" or "b" here, so the third is the token's.
  if (token[2] != '\0') token[2] = shifted(token[2], octaves);
}

namespace {

// The third characters whose octave part depends on the amount: those that
// a shift of up to max_transpose semitones, passing between B and C at most
// twice, brings to a note from G-1 to C-4 ("B-/" up 20 is G-1, "C-5" down 20
// is E-3). Every other lies so far from a note that no pitch brings it back.
constexpr int first_octave_character = '/';
constexpr int last_octave_character = '5';

// The note number of C in the octave of |c|, shifted by |amount|, where C-3
// is |c3|: each step of the octave character moves the note by twelve, as
// doTranspose() moves it by one at each pass between B and C; the amount
// moves it by as many semitones.
int octave_note(int c3, int c, int amount) { return c3 + semitone_count * (c - '3') + amount; }

// Added to a note number so that the octave parts, at every amount, are never
// below 0: a note's place in the word table is its number and this.
int note_place_shift(int c3) { return -octave_note(c3, first_octave_character, -max_transpose); }

}  // namespace

namespace {

// The kind of the character after a token: how the line's tokens go on.
unsigned after_kind(int c) {
  if (c == '\n') return note_lookup::then_lf;
  if (c == '\r') return note_lookup::then_cr;
  if (c == '\t') return note_lookup::then_tab;
  if (c <= '\r') return note_lookup::then_other;
  return note_lookup::goes_on;
}

// The lowest place of "xxx" among the words of a kind, and the highest of
// any other token that does not start with a control character: a pitch
// part of a note, no_part or "xx", and a third character's part (of an
// octave, no_part or x_after), but not both of "xxx", at the highest amount.
constexpr unsigned xxx_lowest = note_lookup::xx_pitch + note_lookup::x_after;
constexpr unsigned other_highest = note_lookup::xx_pitch + note_lookup::no_part + 2 * max_transpose;
static_assert(other_highest < xxx_lowest, "xxx apart at every amount");
static_assert(note_lookup::no_part + note_lookup::x_after + 2 * max_transpose < xxx_lowest,
              "no part with x");
// A pitch part is a byte, and no third character's part is above x_after.
static_assert(255 + note_lookup::x_after + 2 * max_transpose < note_lookup::segment,
              "every place within its kind's segment");

// Fills the tables of the token loop: after_part and line_word.
void build_line_words(note_lookup* lookup) {
  const int c3_place = static_cast<int>(lookup->c3_place);
  // Each character's part as a third one and as the one after, then every
  // pair of them, in the order of their index.
  std::uint32_t as_third[256];
  std::uint32_t as_after[256];
  for (int c = 0; c < 256; ++c) {
    unsigned part = note_lookup::no_part;
    if (c >= first_octave_character && c <= last_octave_character)
      part = static_cast<unsigned>(octave_note(c3_place, c, -max_transpose));
    if (c == 'x') part = note_lookup::x_after;
    as_third[c] = part;
    as_after[c] = after_kind(c) * note_lookup::segment;
  }
  const char first_pair[2] = {1, 0};  // which character the index's low byte holds
  const bool third_low = note_lookup::pair_index(first_pair) == 1;
  for (unsigned high = 0; high < 256; ++high) {
    std::uint32_t* const row = lookup->after_part + std::size_t{high} * 256;
    for (unsigned low = 0; low < 256; ++low)
      row[low] = third_low ? as_third[low] + as_after[high] : as_third[high] + as_after[low];
  }
  const int shift = note_place_shift(note_index("C-3"));
  for (unsigned kind = 0; kind < note_lookup::kinds; ++kind) {
    const row_word kind_word = row_byte(kind_byte, static_cast<unsigned char>(kind));
    for (unsigned place = 0; place < note_lookup::segment; ++place) {
      // The place as the words of the amount have it: line_words() moves it.
      const int k = static_cast<int>(place) - shift;
      row_word word;
      if (k >= 0 && k < note_count) {
        word = empty_row_word | note_words.word[k];
        if (kind == note_lookup::then_lf) word |= stop_flag;
        if (kind == note_lookup::then_cr) word |= stop_flag | slow_flag | note_then_cr;
        if (kind == note_lookup::then_tab) word |= stop_flag | slow_flag | note_then_tab;
        if (kind == note_lookup::then_other) word |= stop_flag | slow_flag;
      } else if (place >= xxx_lowest && place <= xxx_lowest + 2 * max_transpose) {
        word = empty_row_word | stop_flag | slow_flag | xxx_flag;
      } else {
        word = empty_row_word | stop_flag | slow_flag | other_flag;
      }
      lookup->line_word[kind * note_lookup::segment + place] = word | kind_word;
    }
  }
}

}  // namespace

void build_note_lookup(note_lookup* lookup, int amount) {
  // The pitch of every first two characters, flats read as the sharp below,
  // as doTranspose() and note_index() find it in the third octave, where C-3
  // to B-3 are all notes. Only a letter from A to H can end as one.
  const int c3 = note_index("C-3");
  for (unsigned char& pitch : lookup->pitch) pitch = note_lookup::no_part;
  for (int first = 'A'; first <= 'H'; ++first) {
    for (int second = 0; second < 256; ++second) {
      char token[4] = {static_cast<char>(first), static_cast<char>(second), '3', '\0'};
      const unsigned pair = note_lookup::pair_index(token);
      doTranspose(token, 0);
      const int k = note_index(token);
      if (k >= 0) lookup->pitch[pair] = static_cast<unsigned char>(k - c3);
    }
  }
  for (int first = 0; first <= '\r'; ++first) {
    for (int second = 0; second < 256; ++second) {
      const char token[2] = {static_cast<char>(first), static_cast<char>(second)};
      unsigned ends = note_lookup::ends_tokens;
      if (first == '\t') ends = note_lookup::ends_in_tab;
      if (first == '\n') ends = note_lookup::ends_in_lf;
      if (first == '\r' && second == '\n') ends = note_lookup::ends_in_crlf;
      lookup->pitch[note_lookup::pair_index(token)] = static_cast<unsigned char>(ends);
    }
  }
  lookup->pitch[note_lookup::pair_index("xx")] = note_lookup::xx_pitch;
  for (unsigned& octave : lookup->octave) octave = note_lookup::no_part;
  lookup->octave[static_cast<unsigned char>('x')] = note_lookup::x_octave;
  const int shift = note_place_shift(c3);
  for (int place = 0; place < static_cast<int>(sizeof lookup->word / sizeof lookup->word[0]);
       ++place) {
    const int k = place - shift;
    lookup->word[place] =
        k >= 0 && k < note_count ? empty_row_word | note_words.word[k] : other_token_word;
  }
  lookup->word[note_lookup::xxx_place] = xxx_token_word;
  lookup->c3_place = c3 + shift;
  build_line_words(lookup);
  set_lookup_amount(lookup, amount);
}

void set_lookup_amount(note_lookup* lookup, int amount) {
  if (amount < -max_transpose || amount > max_transpose) amount = 0;  // as doTranspose() takes it
  // The places of the octave parts, from C-3's place as the table has it.
  for (int c = first_octave_character; c <= last_octave_character; ++c)
    lookup->octave[c] =
        static_cast<unsigned>(octave_note(static_cast<int>(lookup->c3_place), c, amount));
}
