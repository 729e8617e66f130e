// Roll output: the lines of a roll file, the note table, and the encoding of
// the note tokens of one source line into a row of five characters.
#ifndef VOK_ROLL_OUTPUT_H
#define VOK_ROLL_OUTPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The size of the blocks in which the source file is read and the roll file
// written. A test build sets it to a few bytes, so that lines cross every
// refill of the reader and every hand-over of the writer.
#ifndef VOK_IO_BLOCK_SIZE
#define VOK_IO_BLOCK_SIZE 65536
#endif
constexpr std::size_t io_block_size = VOK_IO_BLOCK_SIZE;
static_assert(io_block_size >= 1, "a block holds at least one character");

constexpr int row_length = 5;
constexpr int note_count = 30;

// The pitch names of one octave in rising order from C, black keys as sharps:
// the one table of names, from which the note table here and the steps of
// transposition are built.
constexpr int semitone_count = 12;
constexpr char pitch_names[semitone_count][3] = {
    "C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-",
};
constexpr int lowest_pitch = 7;   // G, the pitch of note 0
constexpr int lowest_octave = 1;  // and its octave
// The MIDI key of note 0, G-1: 31 (C-4, note 29, is key 60, middle C).
constexpr int lowest_midi_key = (lowest_octave + 1) * semitone_count + lowest_pitch;

// The first line of every roll file.
constexpr char roll_tag[] = "VOK,1.1";
constexpr int roll_tag_length = sizeof roll_tag - 1;

// The 30 notes in rising chromatic order, "G-1" to "C-4". Note k sets the bit
// 0x20 >> (k % 6) of row character k / 6.
struct note_name_table {
  char name[note_count][4];
  constexpr note_name_table() : name() {
    for (int k = 0; k < note_count; ++k) {
      const int semitone = lowest_pitch + k;
      name[k][0] = pitch_names[semitone % semitone_count][0];
      name[k][1] = pitch_names[semitone % semitone_count][1];
      name[k][2] = static_cast<char>('0' + lowest_octave + semitone / semitone_count);
    }
  }
};
inline constexpr note_name_table note_names{};
inline constexpr const char (&note_table)[note_count][4] = note_names.name;

// Fills |row| with "@": the row without notes.
void start_row(char row[row_length]);

// Returns the number 0..29 of the note named by the three characters at
// |token|, or -1 when they name none. Stops reading at a NUL, so a token of one
// or two characters at the end of a string is read only as far as it goes.
int note_index(const char* token);

// The number, counted as note_index() counts, of the note that the three
// characters at |token| name as a natural or sharp pitch name and an octave
// digit ("D-4" is 31, "F#1" is -1), in the range or not; not_a_note_name for
// anything else. Reads as note_index() does.
constexpr int not_a_note_name = -1000;
int note_number(const char* token);

// Applies the token at |token| to |row|: a note sets its bit, "xxx" resets the
// first four characters to "@". Returns false for every other token and then
// leaves |row| unchanged. Reads as note_index() does.
bool apply_token(char row[row_length], const char* token);

// Where note k (0..29) goes in a row: character k / 6, bit 0x20 >> (k % 6);
// set_note() sets it, as apply_token() does for a note.
struct note_place_table {
  unsigned char character[note_count];
  unsigned char bit[note_count];
  constexpr note_place_table() : character(), bit() {
    for (int k = 0; k < note_count; ++k) {
      character[k] = static_cast<unsigned char>(k / 6);
      bit[k] = static_cast<unsigned char>(0x20 >> (k % 6));
    }
  }
};
inline constexpr note_place_table note_places{};
inline constexpr const unsigned char (&note_character)[note_count] = note_places.character;
inline constexpr const unsigned char (&note_bit)[note_count] = note_places.bit;
inline void set_note(char row[row_length], int k) {
  row[note_character[k]] = static_cast<char>(row[note_character[k]] | note_bit[k]);
}

// What "xxx" does to a row: the first four characters become "@" again.
inline void clear_below_g3(char row[row_length]) {
  for (int c = 0; c < row_length - 1; ++c) row[c] = '@';
}

// A roll file being written: its lines are gathered in |pending| and handed to
// |stream| in large blocks. |failed| records that the stream refused a block.
// A writer whose stream is null keeps nothing (for a check that only reads).
// The block has room past its end for row_run_rows more rows, so that a run
// of rows can be stored once room for one is made, and for row_word_slack
// bytes more, for the last row stored as a word.
constexpr std::size_t row_line_length = row_length + 1;
constexpr std::size_t row_run_rows = 64;
constexpr std::size_t row_word_slack = 2;
struct roll_writer {
  std::FILE* stream;
  std::size_t used;
  bool failed;
  char pending[io_block_size + row_run_rows * row_line_length + row_word_slack];
};

void start_writing(roll_writer* roll, std::FILE* stream);

// Each adds one line to the roll file, ending in "\n" (the platform's line
// ending on a text-mode stream). Each returns false once a write has failed.
bool write_tag_line(roll_writer* roll);
bool write_header_line(roll_writer* roll, const char* header);
bool write_row(roll_writer* roll, const char row[row_length]);
bool write_end_line(roll_writer* roll);

// The fast way to write rows: a row's line as a machine word, whose first
// six bytes in memory are the row's five characters and its line feed. An
// "or" with a note's word sets that note.
using row_word = std::uint64_t;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr row_word row_byte(int c, unsigned char value) {
  return static_cast<row_word>(value) << (8 * (7 - c));
}
#else
constexpr row_word row_byte(int c, unsigned char value) {
  return static_cast<row_word>(value) << (8 * c);
}
#endif
// The word of note k (0..29) alone.
struct note_word_table {
  row_word word[note_count];
  constexpr note_word_table() : word() {
    for (int k = 0; k < note_count; ++k) word[k] = row_byte(note_character[k], note_bit[k]);
  }
};
inline constexpr note_word_table note_words{};
// The empty row and its line feed.
constexpr row_word empty_row_word = row_byte(0, '@') | row_byte(1, '@') | row_byte(2, '@') |
                                    row_byte(3, '@') | row_byte(4, '@') | row_byte(5, '\n');
// What "xxx" keeps of a row's line: its last character and the line feed,
// and the "@" of the others.
constexpr row_word kept_by_xxx = empty_row_word | row_byte(4, 0xFF);

// Stores the row line |line| at |at|: its six characters, and two bytes past
// them that the next line overwrites or that are not part of the file.
inline void store_row_line(char* at, row_word line) { std::memcpy(at, &line, sizeof line); }

// Rows stored by store_row_line() at roll->pending + roll->used, while
// roll->used + row_line_length <= io_block_size, are part of the file once
// roll->used counts them; from such a place, up to row_run_rows rows may be
// stored one after the other before room is made again (the block handed
// over is then longer by what they hold). make_row_room() hands the full
// block over (a writer of nothing forgets it) and returns false once a write
// has failed.
bool make_row_room(roll_writer* roll);

// Hands every pending line to the stream and flushes it. Returns false when
// any write of the roll file has failed.
bool flush_roll(roll_writer* roll);

#endif  // VOK_ROLL_OUTPUT_H
