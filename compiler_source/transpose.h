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

// What three-character tokens do to a row at one transpose amount, for the
// usual line: built from doTranspose() and note_index(), and rebuilt only
// when a TRANSPOSE line changes the amount (a few octave entries alone). A
// token's word is word[pitch[pair_index(its first two characters)] +
// octave[its third]]: the row line of its note alone (its word in
// note_words, or-ed with empty_row_word), or, when it names none,
// xxx_token_word for "xxx" and other_token_word for any other.
struct note_lookup {
  // The first two characters of a token, as one number below 65536, read in
  // one step; the table is built through it, whatever the byte order.
  static unsigned pair_index(const char* token) {
    std::uint16_t pair;
    std::memcpy(&pair, token, sizeof pair);
    return pair;
  }
  // Either part is below |no_part| when it can belong to a note, and
  // |no_part| when it cannot; a sum that takes one is never a note's place.
  static constexpr unsigned no_part = 128;
  // The pitch part of a token whose first character is a control character
  // up to CR, which ends a line's tokens: no part of a note either. It is
  // ends_tokens or above, and tells how they end: a tab, a line feed, a CR
  // and its line feed, or another way (ends_tokens itself). A line ending
  // in LF or CR LF goes on after pitch - ends_in_lf + 1 characters.
  static constexpr unsigned ends_tokens = 252;
  static constexpr unsigned ends_in_tab = 253;
  static constexpr unsigned ends_in_lf = 254;
  static constexpr unsigned ends_in_crlf = 255;
  // The pitch part of "xx", below ends_tokens (a token that goes on), and
  // the octave part of "x", above every other: their sum, xxx_place, is the
  // place of "xxx" alone, past every sum that another token takes.
  static constexpr unsigned xx_pitch = 251;
  static constexpr unsigned x_octave = 133;
  static constexpr unsigned xxx_place = xx_pitch + x_octave;
  static_assert(xxx_place > ends_in_crlf + no_part, "no other token's place");
  unsigned char pitch[1 << 16];  // the semitone above C, flats read
  unsigned octave[256];          // by the octave character, shifted by the amount
  row_word word[ends_in_crlf + x_octave + 1];
  std::int64_t c3_place;  // the place of C-3 in |word| at no amount; as wide as a word

  // The conversion's token loop reads a token with the character after it:
  // its word is line_word[pitch + after_part[pair_index(its third character
  // and the next)] + amount + max_transpose], which tells, besides its note,
  // how the line's tokens go on after it (a kind: goes_on, or a line feed, a
  // CR, a tab or another control character up to CR next). Neither table
  // depends on the amount: the place of each word moves with it instead.
  enum : unsigned { goes_on, then_lf, then_cr, then_tab, then_other, kinds };
  // The part of the third character: its octave's at the lowest amount, or
  // no_part, or x_after for "x"; a segment of the words for each kind.
  static constexpr unsigned x_after = 200;
  static constexpr unsigned segment = 512;
  std::uint32_t after_part[1 << 16];
  row_word line_word[kinds * segment];
};

// A bit that no row line has, in a byte past the line: in a token's word
// when it names no note ("xxx" included). An "or" with a row line keeps it.
constexpr row_word unknown_token_word = row_byte(7, 0x80);
// The word of "xxx", and that of every other token that names no note, which
// has a bit more: the tokens of a line or-ed have that bit when one of them
// is neither a note nor "xxx".
constexpr row_word xxx_token_word = unknown_token_word;
constexpr row_word other_token_bit = row_byte(7, 0x40);
constexpr row_word other_token_word = unknown_token_word | other_token_bit;

// The words of line_word: the row line of the token's note (with the
// empty row), or empty_row_word for "xxx", and in the bytes past the row
// line what ends: the kind at byte 6, and flags at byte 7. A token that the
// tokens of its line may go on after, a note, has none; any other has
// stop_flag, the sign bit: a line feed after a note has it alone, and every
// other has slow_flag too, with note_then_cr or note_then_tab after a note,
// or xxx_flag, or other_flag for a token that is neither a note nor "xxx".
// A token that a control character starts (a line's first alone: no other
// is read) has stop_flag and slow_flag, and may have either of the last two.
constexpr row_word stop_flag = row_byte(7, 0x80);
constexpr row_word slow_flag = row_byte(7, 0x40);
constexpr row_word xxx_flag = row_byte(7, 0x20);
constexpr row_word other_flag = row_byte(7, 0x10);
constexpr row_word note_then_tab = row_byte(7, 0x02);
constexpr row_word note_then_cr = row_byte(7, 0x01);
constexpr int kind_byte = 6;

// The words of line_word for |amount| (-20 to 20; any other is taken as 0).
inline const row_word* line_words(const note_lookup* lookup, int amount) {
  if (amount < -max_transpose || amount > max_transpose) amount = 0;
  return lookup->line_word + (amount + max_transpose);
}

// The word of the token at |token| among |words| (line_words()): four
// characters are read.
inline row_word line_token_word(const note_lookup* lookup, const row_word* words,
                                const char* token) {
  return words[lookup->pitch[note_lookup::pair_index(token)] +
               lookup->after_part[note_lookup::pair_index(token + 2)]];
}

// The kind (note_lookup::goes_on ...) in a word of line_word.
inline unsigned word_kind(row_word word) {
  unsigned char bytes[sizeof word];
  std::memcpy(bytes, &word, sizeof word);
  return bytes[kind_byte];
}

// Fills |lookup| for |amount| (-20 to 20; any other is taken as 0, as
// doTranspose() takes it).
void build_note_lookup(note_lookup* lookup, int amount);

// Makes a filled |lookup| serve |amount| instead (taken as build_note_lookup()
// takes it): only the octave part changes, a few entries of it.
void set_lookup_amount(note_lookup* lookup, int amount);

// The row line of the note alone (empty_row_word and its word in note_words)
// that the three characters at |token| name once transposed by the amount |lookup| was built for,
// exactly as doTranspose() then note_index() would find it; xxx_token_word for "xxx" and
// other_token_word for every other token.
inline row_word lookup_word(const note_lookup* lookup, const char* token) {
  return lookup->word[lookup->pitch[note_lookup::pair_index(token)] +
                      lookup->octave[static_cast<unsigned char>(token[2])]];
}

#endif  // VOK_TRANSPOSE_H
