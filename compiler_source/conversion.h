// The reading and converting core: the source read line by line, the fast
// path for the usual note line, the conversion of a score into a roll file,
// and what stopped it, as data. vok_compiler, vok and the page all run it;
// none of it prints, waits or exits.
#ifndef VOK_CONVERSION_H
#define VOK_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// VOK_NO_SIMD builds the portable scanner that machines without SSE2 get.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(VOK_NO_SIMD)
#define VOK_SSE2 1
#include <emmintrin.h>
#endif

// Kept in place in the loops that call it, whatever the compiler would choose.
#if defined(__GNUC__)
#define VOK_INLINE inline __attribute__((always_inline))
#else
#define VOK_INLINE inline
#endif

// A test that the loops seldom pass: its code is laid out of their way.
#if defined(__GNUC__)
#define VOK_RARELY(test) __builtin_expect(static_cast<bool>(test), 0)
#else
#define VOK_RARELY(test) (test)
#endif

#include "roll_output.h"
#include "transpose.h"

constexpr int max_name_length = 1016;
constexpr int source_name_size = max_name_length + 1;
constexpr int roll_name_size = max_name_length + 4 + 1;  // ".vok" added at most
constexpr int line_size = 128;                           // 127 characters and a NUL
constexpr int chunk_length = 998;                        // taken from the file at a time
constexpr int token_length = 3;

// Writes into |roll_name| (roll_name_size bytes) the source name with
// everything from its last "." replaced by ".vok", or with ".vok" appended when
// it has no ".". The last "." counts wherever it stands, in a folder name too.
void construct_output_filename(const char* source_name, char* roll_name);

// What the reader knows of the line it delivered last: where it starts in the
// file, and how its text ended, for messages that name a place and for the
// checks of a score.
constexpr int no_stop = -1;
struct line_info {
  long line;          // physical line, from 1, where the delivered line starts
  long column;        // byte column, from 1, of its first character there
  int stop;           // what ended the text: tab, CR, NUL or LF; else no_stop
  bool text_dropped;  // the text ran past 127 characters, and the rest is lost
  bool chunk_cut;     // 998 characters were taken without a line feed
  int after_length;   // up to three characters after a tab, CR or NUL
  char after[3];
};

// A source being read, a file or text in memory: |buffer| holds what was
// taken from |stream| (or, without one, from |bytes|, of which |bytes_left|
// are still to come) and not yet delivered as lines, from |next| to |end|.
// |failed| records that the stream reported a read error; nothing more is
// read after one. |line_number| and |column| are the place in the file of
// buffer[next]. |remark| is null unless a reader of remarks sets it
// (vok_compiler never does): then each line's characters after the first
// tab of its chunk, up to its line feed, are added to
// remark[remark_length..] (room for chunk_length characters); the caller
// empties it before each line.
struct source_reader {
  std::FILE* stream;
  std::size_t next;
  std::size_t end;
  bool failed;
  long line_number;
  long column;
  line_info info;
  const char* bytes;
  std::size_t bytes_left;
  char* remark;
  std::size_t remark_length;
  char buffer[io_block_size];
};

void start_reading(source_reader* source, std::FILE* stream);

// Reads the |length| bytes at |bytes| instead, which must stay in place
// while |source| reads them. The blocks are the ones a file of those bytes
// gives, so everything after a refill of the buffer, lines, places and
// problems, is the same; such a source never fails.
void start_reading_bytes(source_reader* source, const char* bytes, std::size_t length);

// The last line of the file, once |source| has read to its end: the line the
// reader is on when the file ends without a line feed, else the one before
// (and line 1 in an empty file). A problem found at the end of the file is
// named by it.
long last_line(const source_reader* source);

// Fills |line| (line_size bytes) with the next line of |source|: at most 998
// characters are taken from the file, up to and including a line feed; the
// line ends at the first tab, CR, LF or NUL of them and keeps at most 127
// characters. Returns false, with |line| empty, when nothing could be read;
// source->failed then tells a read error from the end of the file.
// source->info describes the line delivered.
bool getline(source_reader* source, char* line);

// True when |line| is exactly "END".
bool is_end_line(const char* line);

// Applies the tokens of the note line |line| (at most 127 characters and a
// terminator, with two bytes of room after it) to |row|, each transposed in
// place by |amount| first. Returns the offset of the first token that is not
// known, with its characters as written copied into |written| (fewer than
// three at the end of a line, and terminated), or -1 when every token is
// known; the row then holds the line's notes.
int apply_note_line(char* line, int amount, char row[row_length], char* written);

// True for the characters that end the part of a line that is read: tab, CR,
// NUL and line feed.
bool ends_text(char c);

// The usual line is scanned scan_block_size characters at a time: tells how
// many of the scan_block_size characters at |at| come before the first
// control character from NUL to CR (scan_block_size when there is none). The
// four for which ends_text() is true are among them.
extern const std::size_t scan_block_size;
std::size_t plain_bytes(const char* at);

// The fast path reads a window of window_size characters at a time: tells
// which of the window_size characters at |at| are control characters from
// NUL to CR, as plain_bytes() finds them, or bytes from 0x80 (bit i set for
// at[i]); the fast path leaves the lines that have the latter in their text
// to the plain path.
constexpr std::size_t window_size = 64;
std::uint64_t window_controls(const char* at);

// The place of the lowest bit set in |marks|, which is not 0 (for a scan's
// marks, and for a window's).
static inline std::size_t first_mark(unsigned marks) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctz(marks));
#else
  std::size_t n = 0;
  while ((marks >> n & 1U) == 0) ++n;
  return n;
#endif
}
static inline std::size_t lowest_mark(std::uint64_t marks) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(marks));
#else
  std::size_t n = 0;
  while ((marks >> n & 1U) == 0) ++n;
  return n;
#endif
}

// A conversion's fast path reads a line token by token where this many
// characters from its start are in the block: its text of at most 126
// characters, the CR LF after it, and the line feed of a short remark. No
// line it takes there moves on by more.
constexpr std::size_t token_line_reach = 160;

// The fast path, for the run of usual lines ahead in |source|: text of whole
// tokens, each a note or "xxx" (none, for a rest), ended by a line feed, a
// CR LF, or a tab whose line feed is in the block within the reader's chunk.
// Each line is read straight from the block and its row stored in |roll|'s
// block. Stops before the first other line, which the plain path (getline()
// and the functions above) then reads from the same place; returns true when
// that line is the END line, which it has taken. The rows are the ones
// doTranspose() and apply_token() give, through |lookup|. When |amount| is
// not null, it takes the usual TRANSPOSE line as well (as
// read_plain_transpose() reads it): it sets *amount and makes |lookup| serve
// it. A check passes no amount: the fast path then takes only the lines that
// do nothing a check could warn about. When |seen| is not null, each row's
// characters are or-ed into it.
bool convert_usual_lines(source_reader* source, roll_writer* roll, note_lookup* lookup,
                         int* amount = nullptr, char* seen = nullptr);

// The small steps that the token loops of a conversion and of a check
// share (and the two above, which they call). Each is static inline: every
// file that includes them has its own copy, as when each loop had its own,
// and GCC lays out the conversion's token loop a whole instruction a line
// shorter than with one copy of external linkage.

// The first two characters at |at| as one number, as a CR LF gives it.
static inline std::uint16_t two_characters(const char* at) {
  std::uint16_t pair;
  std::memcpy(&pair, at, sizeof pair);
  return pair;
}

// True for the characters that may end a line's tokens: the control
// characters up to CR.
static inline bool ends_tokens(char c) { return static_cast<unsigned char>(c) <= '\r'; }

// The line feed of a remark is looked for in remark_reach characters after
// its tab, within token_line_reach: all of them may be read.
constexpr std::size_t remark_reach = 32;
static_assert(token_line_reach == 128 + remark_reach, "the text, its CR LF and a remark");

// The line feed among the remark_reach characters at |at|; null when none.
// The first half is looked at first, as the usual remark is short.
static VOK_INLINE const char* near_line_feed(const char* at) {
#ifdef VOK_SSE2
  const __m128i lf = _mm_set1_epi8('\n');
  const unsigned low = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), lf)));
  if (low != 0) return at + first_mark(low);
  const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16)), lf)));
  return high == 0 ? nullptr : at + 16 + first_mark(high);
#else
  return static_cast<const char*>(std::memchr(at, '\n', remark_reach));
#endif
}

// The same, both halves looked at in one step: for a line that is only a
// remark, whose line feed is as often in the second half.
static inline const char* remark_line_feed(const char* at) {
#ifdef VOK_SSE2
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const std::uint64_t marks =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, lf))) |
      static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, lf))))
          << 16;
  return marks == 0 ? nullptr : at + lowest_mark(marks);
#else
  return static_cast<const char*>(std::memchr(at, '\n', remark_reach));
#endif
}

// The line feed of the line at |line|, looked for from |from| on: before
// |end|, the end of the block, and among the chunk_length characters from
// |line| that the line reader takes as one line. Null when it is not there.
// Kept out of line: the loops call it only for a remark longer than the near
// ones.
const char* chunk_line_feed(const char* line, const char* from, const char* end);

// What stopped a conversion, for each program to tell in its own words.
enum class problem_kind { none, cannot_read, cannot_write, no_end, unknown_token, bad_transpose };
struct conversion_problem {
  problem_kind kind;
  int amount;                      // bad_transpose: the amount the line set
  char token[token_length];        // unknown_token: its characters when applied
  char written[token_length + 1];  // and as written, fewer at the end of a line
  long line;                       // the physical line, from 1, where it was found
  long column;                     // and the column of the token, or of the line
};

// Everything a conversion works in, owned by its caller (about 470 KiB:
// allocate it once, not on a small stack).
struct conversion {
  source_reader reader;
  roll_writer writer;
  note_lookup lookup;
  conversion_problem problem;
};

// Converts the open |source| into the open |roll| (which may be a writer of
// nothing, a null stream): the tag line, the header line, the empty row, one
// row for each note line and the "END" line. Returns true when the score
// ended at an END line and everything was written; otherwise |c->problem|
// tells why it stopped ("cannot_read" for a read error of the source,
// whatever was read before it), and the roll file holds what was written
// before the fault.
bool convert(conversion* c, std::FILE* source, std::FILE* roll);

#endif  // VOK_CONVERSION_H
