// Roll output: the lines of a roll file, the note table, and the encoding of
// the note tokens of one source line into a row of five characters.
#ifndef VOK_ROLL_OUTPUT_H
#define VOK_ROLL_OUTPUT_H

#include <cstddef>
#include <cstdio>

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

// Where note k (0..29) goes in a row: character note_character[k], bit
// note_bit[k]; set_note() sets it, as apply_token() does for a note.
extern const unsigned char note_character[note_count];
extern const unsigned char note_bit[note_count];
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
struct roll_writer {
  std::FILE* stream;
  std::size_t used;
  bool failed;
  char pending[io_block_size];
};

void start_writing(roll_writer* roll, std::FILE* stream);

// Each adds one line to the roll file, ending in "\n" (the platform's line
// ending on a text-mode stream). Each returns false once a write has failed.
bool write_tag_line(roll_writer* roll);
bool write_header_line(roll_writer* roll, const char* header);
bool write_row(roll_writer* roll, const char row[row_length]);
bool write_end_line(roll_writer* roll);

// The fast way to write a row: next_row_place() gives the next row's place in
// the block, already the empty row and followed by a line feed, or nullptr
// when the block has no room for it or a write has failed (write_row()
// then); row_placed() counts
// the row there as written. Until then the place is not part of the file.
char* next_row_place(roll_writer* roll);
inline void row_placed(roll_writer* roll) { roll->used += row_length + 1; }

// Hands every pending line to the stream and flushes it. Returns false when
// any write of the roll file has failed.
bool flush_roll(roll_writer* roll);

#endif  // VOK_ROLL_OUTPUT_H
