#include "conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "roll_output.h"
#include "transpose.h"

namespace {

// The characters that end the part of a line that is read: tab, CR, NUL and
// the line feed, which ends the line itself as well.
struct text_end_table {
  bool ends[256];
  constexpr text_end_table() : ends() {
    for (const char c : {'\t', '\r', '\0', '\n'}) ends[static_cast<unsigned char>(c)] = true;
  }
};
constexpr text_end_table text_ends;

// The scan stops at every control character up to CR, which includes the
// four that end the text.
constexpr char last_control = '\r';

#ifdef VOK_SSE2
constexpr std::size_t block_size = 16;
#else
constexpr std::size_t block_size = 8;
#endif

}  // namespace

bool ends_text(char c) { return text_ends.ends[static_cast<unsigned char>(c)]; }

const std::size_t scan_block_size = block_size;

namespace {

// The control characters up to CR among the block_size characters at |at|:
// bit i is set when at[i] is one.
#ifdef VOK_SSE2
unsigned control_marks(const char* at) {
  const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // A byte is at most CR when the larger of it and CR is CR.
  const __m128i cr = _mm_set1_epi8(last_control);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(chars, cr), cr)));
}
#else
unsigned control_marks(const char* at) {
  unsigned marks = 0;
  for (std::size_t i = 0; i < block_size; ++i)
    if (static_cast<unsigned char>(at[i]) <= last_control) marks |= 1U << i;
  return marks;
}
#endif

}  // namespace

std::uint64_t window_controls(const char* at) {
#ifdef VOK_SSE2
  // As signed bytes, those from 0x80 are below NUL: the ones that stay
  // below 0 once CR + 1 is taken away (the subtraction saturating at -128)
  // are both kinds.
  const __m128i above_cr = _mm_set1_epi8(last_control + 1);
  std::uint64_t marks = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_subs_epi8(chars, above_cr)));
    marks |= static_cast<std::uint64_t>(found) << (16 * part);
  }
  return marks;
#else
  // Eight characters a word: a byte is marked when its high bit is set, or
  // when its low seven bits plus 0x7F - CR stay below 0x80; no sum carries
  // into the next byte.
  constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  constexpr std::uint64_t above = 0x0101010101010101ULL * (0x7F - last_control);
  std::uint64_t marks = 0;
  for (int word = 0; word < 8; ++word) {
    unsigned char bytes[8];
    std::memcpy(bytes, at + 8 * word, sizeof bytes);
    std::uint64_t chars = 0;
    for (int i = 7; i >= 0; --i) chars = chars << 8 | bytes[i];  // byte i at bits 8i
    const std::uint64_t low = (~((chars & lows) + above) | chars) & highs;
    for (int i = 0; i < 8; ++i) marks |= ((low >> (8 * i + 7)) & 1U) << (8 * word + i);
  }
  return marks;
#endif
}

std::size_t plain_bytes(const char* at) {
  const unsigned marks = control_marks(at);
  return marks == 0 ? block_size : first_mark(marks);
}

bool is_end_line(const char* line) {
  return line[0] == 'E' && line[1] == 'N' && line[2] == 'D' && line[3] == '\0';
}

namespace {

bool refill(source_reader* source) {
  source->next = 0;
  source->end = 0;
  if (source->failed) return false;
  if (!source->stream) {  // text in memory: the next block of it
    const std::size_t length = std::min(source->bytes_left, sizeof source->buffer);
    if (length > 0) std::memcpy(source->buffer, source->bytes, length);
    source->bytes += length;
    source->bytes_left -= length;
    source->end = length;
    return length > 0;
  }
  source->end = std::fread(source->buffer, 1, sizeof source->buffer, source->stream);
  // A short read may still have brought characters; what follows a read error
  // is never taken, so the lines before it are the only ones delivered.
  if (source->end < sizeof source->buffer && std::ferror(source->stream)) source->failed = true;
  return source->end > 0;
}

}  // namespace

void construct_output_filename(const char* source_name, char* roll_name) {
  const char* dot = std::strrchr(source_name, '.');
  const std::size_t keep =
      dot ? static_cast<std::size_t>(dot - source_name) : std::strlen(source_name);
  std::snprintf(roll_name, roll_name_size, "%.*s.vok", static_cast<int>(keep), source_name);
}

void start_reading(source_reader* source, std::FILE* stream) {
  source->stream = stream;
  source->bytes = nullptr;
  source->bytes_left = 0;
  source->next = 0;
  source->end = 0;
  source->failed = false;
  source->line_number = 1;
  source->column = 1;
  source->info = line_info{1, 1, no_stop, false, false, 0, {}};
  source->remark = nullptr;
  source->remark_length = 0;
}

void start_reading_bytes(source_reader* source, const char* bytes, std::size_t length) {
  start_reading(source, nullptr);
  source->bytes = bytes;
  source->bytes_left = length;
}

long last_line(const source_reader* source) {
  return source->column > 1 || source->line_number == 1 ? source->line_number
                                                        : source->line_number - 1;
}

namespace {

// Adds the remark among the dropped characters |from| to |to| of a line to
// source->remark: all of them once the chunk's first tab has been met, else
// those after it, if it is among them.
void keep_remark(source_reader* source, const char* from, const char* to, bool* in_remark) {
  if (!*in_remark) {
    const void* tab = std::memchr(from, '\t', static_cast<std::size_t>(to - from));
    if (!tab) return;
    from = static_cast<const char*>(tab) + 1;
    *in_remark = true;
  }
  const auto length = static_cast<std::size_t>(to - from);
  std::memcpy(source->remark + source->remark_length, from, length);
  source->remark_length += length;
}

// The whole reader, kept out of line so that the usual case stays small: takes the file's
// characters up to a line feed, at most chunk_length of them, across refills of the buffer, keeping
// what belongs to the line.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool read_line(source_reader* source, char* line) {
  line_info& info = source->info;
  info.stop = no_stop;
  info.text_dropped = false;
  info.after_length = 0;
  std::size_t taken = 0;  // characters of the file, at most chunk_length
  int kept = 0;           // characters of the line
  bool cut = false;       // the rest up to the line feed is dropped
  bool line_feed = false;
  bool in_remark = false;  // the chunk's first tab has been met
  for (;;) {
    if (source->next == source->end && !refill(source)) break;
    std::size_t scan_from = 0;  // where the dropped characters of this part start
    const char* at = source->buffer + source->next;
    const std::size_t span =
        std::min(source->end - source->next, static_cast<std::size_t>(chunk_length) - taken);
    std::size_t i = 0;
    if (!cut) {  // the usual case: plain characters up to the line feed
      const std::size_t limit = std::min(span, static_cast<std::size_t>(line_size - 1 - kept));
      const char* from = at;
      const char* const stop = at + limit;
      char* to = line + kept;
      while (from < stop && !ends_text(*from)) *to++ = *from++;
      i = static_cast<std::size_t>(from - at);
      kept += static_cast<int>(i);
      scan_from = i;
      if (i < span && at[i] != '\n') {  // a tab, CR or NUL, or no room left
        cut = true;
        if (ends_text(at[i])) {
          info.stop = static_cast<unsigned char>(at[i]);
          ++i;
        } else {
          info.text_dropped = true;
        }
      }
    }
    if (cut) {
      // What follows a stop is kept for the checks, three characters of it.
      if (info.stop != no_stop)
        while (i < span && at[i] != '\n' && info.after_length < 3)
          info.after[info.after_length++] = at[i++];
      const void* found = std::memchr(at + i, '\n', span - i);
      i = found ? static_cast<std::size_t>(static_cast<const char*>(found) - at) : span;
      if (source->remark) keep_remark(source, at + scan_from, at + i, &in_remark);
    }
    line_feed = i < span;  // at[i] is the line feed
    if (line_feed) ++i;
    source->next += i;
    taken += i;
    if (line_feed || taken == static_cast<std::size_t>(chunk_length)) break;
  }
  line[kept] = '\0';
  if (line_feed && info.stop == no_stop) info.stop = '\n';
  info.chunk_cut = !line_feed && taken == static_cast<std::size_t>(chunk_length);
  if (line_feed) {
    ++source->line_number;
    source->column = 1;
  } else {
    source->column += static_cast<long>(taken);
  }
  return taken > 0;
}

}  // namespace

bool getline(source_reader* source, char* line) {
  // The usual line, plain characters and a line feed that is already in the
  // buffer, is copied a block at a time; any other goes through the whole
  // reader, from the start of the line again.
  const char* const at = source->buffer + source->next;
  const std::size_t ready = source->end - source->next;
  const std::size_t limit = std::min(ready, static_cast<std::size_t>(line_size - 1));
  source->info.line = source->line_number;
  source->info.column = source->column;
  std::size_t i = 0;
  for (;;) {
    if (i + block_size > limit) {
      while (i < limit && !ends_text(at[i])) {
        line[i] = at[i];
        ++i;
      }
      break;
    }
    std::memcpy(line + i, at + i, block_size);
    const std::size_t plain = plain_bytes(at + i);
    i += plain;
    if (plain < block_size) break;
  }
  if (i == ready || at[i] != '\n') return read_line(source, line);
  line[i] = '\0';
  source->next += i + 1;
  source->info.stop = '\n';
  source->info.text_dropped = false;
  source->info.chunk_cut = false;
  source->info.after_length = 0;
  ++source->line_number;
  source->column = 1;
  return true;
}

int apply_note_line(char* line, int amount, char row[row_length], char* written) {
  start_row(row);
  // Every token but the last has three characters; one of one or two is
  // never known, so the loop cannot step past the end of the line.
  for (char* token = line; *token != '\0'; token += token_length) {
    // Copied whole: a shorter token brings the line's terminator with it.
    std::memcpy(written, token, token_length);
    written[token_length] = '\0';
    doTranspose(token, amount);
    if (!apply_token(row, token)) return static_cast<int>(token - line);
  }
  return -1;
}

namespace {

// The length of the text at |at| when it is longer than one scan, which
// goes on while it can tell within the block ending at |end| (a scan's
// length at least past |at|) and within a line of line_size - 1 characters;
// line_size when it cannot.
std::size_t long_text_length(const char* at, const char* end) {
  const std::size_t last = std::min(static_cast<std::size_t>(end - at) - block_size,
                                    static_cast<std::size_t>(line_size) - block_size);
  for (std::size_t n = block_size; n <= last; n += block_size) {
    const unsigned marks = control_marks(at + n);
    if (marks != 0) return n + first_mark(marks);
  }
  return line_size;
}

// The first line feed in the block at |at|, before |end|; null when there is
// none.
const char* line_feed(const char* at, const char* end) {
#ifdef VOK_SSE2
  for (; end - at >= static_cast<std::ptrdiff_t>(block_size); at += block_size) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const unsigned marks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8('\n'))));
    if (marks != 0) return at + first_mark(marks);
  }
#endif
  return static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
}

// The row line of the |length| characters of text at |at| (as
// store_row_line() takes it), with unknown_token_word in it when one of its
// tokens is not a note. It reads a token's three characters from every third
// one, and so the stop after a token cut short, which names no note.
row_word line_notes(const note_lookup* lookup, const char* at, std::size_t length) {
  const char* const end = at + length;
  const char* token = at;
  row_word row = empty_row_word;
  do {
    row |= lookup_word(lookup, token);
    token += token_length;
  } while (token < end);
  return row;
}

// The row line of the same text when it holds a token that is not a note:
// "xxx" clears, and a line without text is a rest. Returns false when a token
// is neither ("T" of TRANSPOSE, "END", a token cut short).
bool line_notes_and_xxx(const note_lookup* lookup, const char* at, std::size_t length,
                        row_word* notes, bool* repeats = nullptr) {
  row_word row = empty_row_word;
  row_word again = 0;  // the notes set already when a token names them
  for (std::size_t i = 0; i < length; i += token_length) {
    const row_word word = lookup_word(lookup, at + i);
    if ((word & unknown_token_word) == 0) {
      again |= row & word;
      row |= word;
    } else if (word == xxx_token_word) {
      row &= kept_by_xxx;
    } else {
      return false;
    }
  }
  *notes = row;
  if (repeats) *repeats = (again & ~empty_row_word) != 0;
  return true;
}

// Ors into |seen| the characters of the rows stored in a roll's block from
// |from| up to |to|, each read as a word (the block has room past its end).
void see_rows(const char* from, const char* to, char* seen) {
  row_word all = 0;
  for (const char* row = from; row < to; row += row_line_length) {
    row_word line;
    std::memcpy(&line, row, sizeof line);
    all |= line;
  }
  char characters[sizeof all];
  std::memcpy(characters, &all, sizeof all);
  for (int c = 0; c < row_length; ++c) seen[c] = static_cast<char>(seen[c] | characters[c]);
}

}  // namespace

#if defined(__GNUC__)
__attribute__((noinline))
#endif
const char*
chunk_line_feed(const char* line, const char* from, const char* end) {
  const char* const last =
      line + std::min(static_cast<std::size_t>(end - line), static_cast<std::size_t>(chunk_length));
  return from < last ? line_feed(from, last) : nullptr;
}

namespace {

// The characters past a window that a line served from it may read: the line
// feed of a CR LF at its last place, the token cut short there, and the three
// characters after a tab that a check looks at.
constexpr std::size_t window_reach = window_size + 3;

// How a run of lines served from windows stopped: at a line that ends the
// other way (LF or CR LF, which the other loop serves), at a line too near
// the end of the block, at a line for the plain path, after the END line, or
// when the roll could not be written.
enum class window_stop { lf_line, crlf_line, near_end, plain, ended, no_room };

// What the fast path works at, shared by the loops that serve lines from
// windows and by the loop that serves them one at a time.
struct fast_run {
  const char* line;        // the next line
  const char* base;        // the window: window_size characters from here
  std::uint64_t controls;  // its control characters not yet passed
  const char* end;         // of the source block
  char* out;               // the next row in the roll's block
  char* run_start;         // the first row not yet counted
  char* last_row;          // a row fits while |out| is at most here
  long lines;              // lines taken besides the rows counted
  roll_writer* roll;
  note_lookup* lookup;
  int* amount;
  char* seen;
};

// Counts the rows stored since |run_start| and hands the roll's block over;
// false when that failed.
bool hand_rows_over(fast_run& r) {
  r.lines +=
      static_cast<long>((r.out - r.run_start) / static_cast<std::ptrdiff_t>(row_line_length));
  if (r.seen) see_rows(r.run_start, r.out, r.seen);
  r.roll->used = static_cast<std::size_t>(r.out - r.roll->pending);
  const bool made = make_row_room(r.roll);
  r.out = r.run_start = r.roll->pending + r.roll->used;
  return made;
}

// Serves the lines of |r| from one window after another while they end in
// LF (|crlf| false) or CR LF (true), with the text of whole known tokens,
// "xxx" among them, or a remark after a tab, or are the usual TRANSPOSE line;
// the rows are stored with no room made between, at most row_run_rows of them
// for each window. Every line is one that the loop of convert_usual_lines()
// below would take, with the same row.
// Whether the row |notes| of a line of |length| characters, all of them
// notes, has fewer notes than the line has tokens: a note named twice. The
// bits are counted in a few steps, as the build may have no instruction for it.
bool repeats_a_note(row_word notes, std::size_t length) {
  std::uint64_t x = notes & ~empty_row_word;
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return ((x * 0x0101010101010101u) >> 56) * token_length != length;
}

template <bool crlf>
VOK_INLINE window_stop window_lines(fast_run& r) {
  const char* line = r.line;
  const char* base = r.base;
  std::uint64_t controls = r.controls;
  char* out = r.out;
  const note_lookup* const lookup = r.lookup;
  const std::uint16_t cr_lf = two_characters("\r\n");
  window_stop stopped;
  for (;;) {
    if (controls == 0) {
      // The next window: the line goes on into it, or starts in it.
      base += window_size;
      if (line > base) base = line;
      if (static_cast<std::size_t>(r.end - base) < window_reach) {
        stopped = window_stop::near_end;
        goto done;
      }
      if (out > r.last_row) {
        r.out = out;
        if (!hand_rows_over(r)) {
          stopped = window_stop::no_room;
          goto done;
        }
        out = r.out;
      }
      controls = window_controls(base);
      if (controls == 0) continue;
    }
    {
      const char* const stop = base + lowest_mark(controls);
      const char* next;
      if (crlf ? two_characters(stop) == cr_lf : *stop == '\n') {
        next = stop + (crlf ? 2 : 1);
        controls &= controls - 1;
        if (crlf) controls &= controls - 1;  // the line feed
      } else if (*stop == '\n') {
        stopped = window_stop::lf_line;
        goto done;
      } else if (two_characters(stop) == cr_lf) {
        stopped = window_stop::crlf_line;
        goto done;
      } else if (*stop == '\t' && (stop > line || r.amount || note_index(stop + 1) < 0)) {
        // A remark, to the next line feed, in this window or past it; for a
        // check, on a line of its own only one that it would not take for a
        // note meant to be played.
        next = nullptr;
        for (controls &= controls - 1; controls != 0;) {
          const char* const control = base + lowest_mark(controls);
          controls &= controls - 1;
          if (*control == '\n') {
            next = control + 1;
            break;
          }
          if (two_characters(control) == cr_lf) {
            next = control + 2;
            controls &= controls - 1;  // the line feed
            break;
          }
        }
        if (!next) {
          next = chunk_line_feed(line, stop, r.end);
          if (!next) {
            stopped = window_stop::plain;
            goto done;
          }
          ++next;
        }
        if (stop == line) {  // a rest
          store_row_line(out, empty_row_word);
          out += row_line_length;
          line = next;
          continue;
        }
      } else {
        stopped = window_stop::plain;  // a lone CR, a NUL, another control character
        goto done;
      }
      const std::size_t length = static_cast<std::size_t>(stop - line);
      // Whole tokens, each read once; each word holds the empty row too. The
      // usual lengths first.
      row_word notes;
      if (length == 6) {
        notes = lookup_word(lookup, line) | lookup_word(lookup, line + 3);
      } else if (length == 9) {
        notes = lookup_word(lookup, line) | lookup_word(lookup, line + 3) |
                lookup_word(lookup, line + 6);
      } else if (length == 3) {
        notes = lookup_word(lookup, line);
      } else if (length == 12) {
        notes = lookup_word(lookup, line) | lookup_word(lookup, line + 3) |
                lookup_word(lookup, line + 6) | lookup_word(lookup, line + 9);
      } else {
        notes = empty_row_word;
        switch (length) {  // from the last token
          case 36:
            notes |= lookup_word(lookup, line + 33);
            [[fallthrough]];
          case 33:
            notes |= lookup_word(lookup, line + 30);
            [[fallthrough]];
          case 30:
            notes |= lookup_word(lookup, line + 27);
            [[fallthrough]];
          case 27:
            notes |= lookup_word(lookup, line + 24);
            [[fallthrough]];
          case 24:
            notes |= lookup_word(lookup, line + 21);
            [[fallthrough]];
          case 21:
            notes |= lookup_word(lookup, line + 18);
            [[fallthrough]];
          case 18:
            notes |= lookup_word(lookup, line + 15);
            [[fallthrough]];
          case 15:
            notes |= lookup_word(lookup, line + 12) | lookup_word(lookup, line + 9) |
                     lookup_word(lookup, line + 6) | lookup_word(lookup, line + 3) |
                     lookup_word(lookup, line);
            [[fallthrough]];
          case 0:
            break;
          default:
            if (length >= static_cast<std::size_t>(line_size)) {
              stopped = window_stop::plain;  // the plain path keeps 127 characters of it
              goto done;
            }
            // A TRANSPOSE line names no note: not looked up.
            notes = line[0] == 'T' ? unknown_token_word : line_notes(lookup, line, length);
        }
      }
      bool read_by_token = false;  // by line_notes_and_xxx()
      bool repeated = false;
      if ((notes & unknown_token_word) != 0) {
        read_by_token = true;
        int shift;
        if (line[0] == 'T') {
          if (!r.amount || !read_plain_transpose(line, length, &shift)) {
            stopped = window_stop::plain;
            goto done;
          }
          *r.amount = shift;
          set_lookup_amount(r.lookup, shift);
          ++r.lines;
          line = next;
          continue;
        }
        if (!line_notes_and_xxx(lookup, line, length, &notes, &repeated)) {
          if (length == 3 && line[0] == 'E' && line[1] == 'N' && line[2] == 'D') {
            line = next;
            ++r.lines;
            stopped = window_stop::ended;
          } else {
            stopped = window_stop::plain;
          }
          goto done;
        }
      }
      // A check reads the plain way a line that names a note twice, which it
      // warns of: told by the tokens of a line with "xxx", else by the bits.
      if (!r.amount && (read_by_token ? repeated : repeats_a_note(notes, length))) {
        stopped = window_stop::plain;
        goto done;
      }
      store_row_line(out, notes);
      out += row_line_length;
      line = next;
    }
  }
done:
  r.line = line;
  r.base = base;
  r.controls = controls;
  r.out = out;
  return stopped;
}

// How take_line() left the line at r.line: taken (its row stored, or its
// TRANSPOSE read), left for the plain path, or taken as the END line.
enum class line_taken { taken, left, ended };

// Takes the line at r.line as the loop near the end of the block reads it:
// a scan and the character after it are in the block there. Stores its row,
// making room for it when needed, or reads its TRANSPOSE, or takes the END
// line; leaves every other line to the plain path.
line_taken take_line(fast_run& r) {
  const char* const at = r.line;
  const char* const end = r.end;
  const note_lookup* const lookup = r.lookup;
  int* const amount = r.amount;
  const unsigned marks = control_marks(at);
  std::size_t length;
  if (marks != 0) {
    length = first_mark(marks);
  } else {
    length = long_text_length(at, end - 1);  // the character after it too
    if (length == static_cast<std::size_t>(line_size)) return line_taken::left;
  }
  const char* next = at + length + 1;  // the next line
  if (at[length] != '\n') {
    if (at[length] == '\r' && *next == '\n') {
      ++next;  // CR LF
    } else if (at[length] == '\t' && (length > 0 || amount || note_index(at + 1) < 0)) {
      // A remark; for a check, on a line of its own only one that it
      // would not take for a note meant to be played.
      next = chunk_line_feed(at, at + length, end);
      if (!next) return line_taken::left;
      ++next;
    } else {
      return line_taken::left;  // a lone CR, a NUL, another control character
    }
  }
  row_word notes = line_notes(lookup, at, length);
  const bool read_by_token = (notes & unknown_token_word) != 0;
  bool repeated = false;
  int shift;
  if (read_by_token &&
      (at[0] == 'T' || !line_notes_and_xxx(lookup, at, length, &notes, &repeated))) {
    if (amount && read_plain_transpose(at, length, &shift)) {
      *amount = shift;
      set_lookup_amount(r.lookup, shift);
      ++r.lines;
      r.line = next;
      return line_taken::taken;
    }
    if (length == 3 && at[0] == 'E' && at[1] == 'N' && at[2] == 'D') {
      r.line = next;
      ++r.lines;
      return line_taken::ended;
    }
    return line_taken::left;
  }
  if (!amount && (read_by_token ? repeated : repeats_a_note(notes, length)))
    return line_taken::left;                                              // as above
  if (r.out > r.last_row && !hand_rows_over(r)) return line_taken::left;  // write_row() then tells
  store_row_line(r.out, notes);
  r.out += row_line_length;
  r.line = next;
  return line_taken::taken;
}

// What line_token() found: the line goes on past token k, or it was
// served, or token k (0 to unrolled_tokens - 1, its value) stopped it
// another way, for the look at the line that follows the tokens.
enum class token_step : std::size_t { goes_on = 100, served = 101 };

// The place just past the usual end of a line whose tokens stop at |at|
// (their last token there, the stop word or-ed into |notes|): a line feed,
// a CR LF, or a tab and a remark whose line feed is near. Null for any other.
// A note then CR has a bit of its own, looked at first: a line in CR LF
// then costs a step more than one in LF, rather than three.
VOK_INLINE const char* usual_end(row_word notes, const char* at) {
  if ((notes & note_then_cr) != 0)
    return at[token_length + 1] == '\n' ? at + token_length + 2 : nullptr;
  if ((notes & slow_flag) == 0) return at + token_length + 1;  // a note, then LF
  if ((notes & note_then_tab) != 0) {
    const char* const found = near_line_feed(at + token_length + 1);
    return found ? found + 1 : nullptr;
  }
  return nullptr;
}

// Reads token |k| (from 0) of the line at |line|, with the character after
// it, whose tokens before it have given |notes| (of a line's first token,
// the word alone): or-s its word into |notes|, and where they stop there,
// serves the line when that is its usual end (notes, then LF, CR LF or a
// tab and a near remark), else leaves it to be looked at more closely.
template <std::size_t k>
VOK_INLINE token_step line_token(const note_lookup* lookup, const row_word* words,
                                 const char*& line, char*& out, row_word& notes) {
  const char* const at = line + k * token_length;
  const row_word word = line_token_word(lookup, words, at);
  if (k == 0)
    notes = word;
  else
    notes |= word;
  if ((notes & stop_flag) == 0) return token_step::goes_on;
  const char* const next = usual_end(notes, at);
  if (!next) return static_cast<token_step>(k);
  store_row_line(out, notes);
  out += row_line_length;
  line = next;
  return token_step::served;
}
// True for the digits.
bool is_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// The usual TRANSPOSE line at |line|: text that read_plain_transpose() takes
// ("TRANSPOSE,", an optional sign and one or two digits, an amount a
// TRANSPOSE line may set), then LF or CR LF. Sets |shift| to its amount and
// returns the next line; null for any other line. Kept out of line, so that
// the loop that calls it has the registers to itself.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
const char*
usual_transpose(const char* line, int* shift) {
  std::uint64_t start;
  std::uint64_t wanted;
  std::memcpy(&start, line, sizeof start);
  std::memcpy(&wanted, "TRANSPOS", sizeof wanted);
  if (start != wanted || two_characters(line + 8) != two_characters("E,")) return nullptr;
  const char* at = line + 10;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  if (!is_digit(*at)) return nullptr;
  int value = *at++ - '0';
  if (is_digit(*at)) value = value * 10 + (*at++ - '0');
  if (negative) value = -value;
  if (!is_valid_transpose(value)) return nullptr;
  *shift = value;
  if (*at == '\n') return at + 1;
  if (two_characters(at) == two_characters("\r\n")) return at + 2;
  return nullptr;
}

// How token_lines() stopped: at a line from |limit| on, or at a line for
// take_line().
enum class token_stop { spent, look_closer };

// Serves the lines of |r| that start before |limit|, one after the other,
// while each is known tokens ended by LF or CR LF, or by a tab and a remark
// whose line feed is near, or is only such a remark (a rest), or is the
// usual TRANSPOSE line. Each token is looked up with the character after it
// as it is met, and its word tells whether the line goes on, or stops there
// and how. Each line served moves on by a character at
// least. The caller sees that token_line_reach characters from each line
// before |limit| are in the block and that the roll's block has room for a
// row for each character from r.line to |limit|.
VOK_INLINE token_stop token_lines(fast_run& r, const char* limit) {
  const char* line = r.line;
  char* out = r.out;
  const note_lookup* const lookup = r.lookup;
  const row_word* words = line_words(lookup, *r.amount);
  constexpr std::size_t unrolled_tokens = 16;
  constexpr std::size_t last_boundary = 126;  // 42 tokens: 127 characters are kept
  token_stop stopped = token_stop::spent;
  while (line < limit) {
    row_word notes;
    std::size_t j;  // the token that stopped the line's tokens
    const char* next;
    {
      // Up to unrolled_tokens tokens, each with its own way out.
      token_step step = line_token<0>(lookup, words, line, out, notes);
#define VOK_LINE_TOKEN(k) \
  if (step == token_step::goes_on) step = line_token<k>(lookup, words, line, out, notes)
      VOK_LINE_TOKEN(1);
      VOK_LINE_TOKEN(2);
      VOK_LINE_TOKEN(3);
      VOK_LINE_TOKEN(4);
      VOK_LINE_TOKEN(5);
      VOK_LINE_TOKEN(6);
      VOK_LINE_TOKEN(7);
      VOK_LINE_TOKEN(8);
      VOK_LINE_TOKEN(9);
      VOK_LINE_TOKEN(10);
      VOK_LINE_TOKEN(11);
      VOK_LINE_TOKEN(12);
      VOK_LINE_TOKEN(13);
      VOK_LINE_TOKEN(14);
      VOK_LINE_TOKEN(15);
#undef VOK_LINE_TOKEN
      static_assert(unrolled_tokens == 16, "one line_token() for each token");
      if (step == token_step::served) continue;
      if (step == token_step::goes_on) {
        // The tokens go on past the unrolled ones: the rest one at a time.
        for (j = unrolled_tokens;; ++j) {
          if (j * token_length >= last_boundary) {
            stopped = token_stop::look_closer;  // the plain path keeps 127 characters
            goto done;
          }
          notes |= line_token_word(lookup, words, line + j * token_length);
          if ((notes & stop_flag) != 0) break;
        }
        next = usual_end(notes, line + j * token_length);
        if (next) goto store;
      } else {
        j = static_cast<std::size_t>(step);
      }
    }
    if (j == 0) {
      // A line whose first token names no note: the usual TRANSPOSE line,
      // a rest with a remark, or "xxx".
      int shift;
      if (*line == 'T' && (next = usual_transpose(line, &shift)) != nullptr) {
        *r.amount = shift;
        set_lookup_amount(r.lookup, shift);
        words = line_words(lookup, shift);
        ++r.lines;
        line = next;
        continue;
      }
      if (*line == '\t') {
        next = remark_line_feed(line + 1);
        if (VOK_RARELY(!next) &&
            (next = chunk_line_feed(line, line + 1 + remark_reach, r.end)) == nullptr) {
          stopped = token_stop::look_closer;
          break;
        }
        notes = empty_row_word;  // a rest
        ++next;
        goto store;
      }
      if (*line == '\n' || (*line == '\r' && line[1] == '\n')) {
        notes = empty_row_word;  // an empty line: a rest
        next = line + (*line == '\n' ? 1 : 2);
        goto store;
      }
      if (ends_tokens(*line)) {
        stopped = token_stop::look_closer;
        break;
      }
    }
    if ((notes & xxx_flag) == 0) {
      // Notes, then a tab and a remark whose line feed is further on; or
      // another token, or notes that end another way.
      if (VOK_RARELY((notes & (other_flag | note_then_tab)) == note_then_tab) &&
          (next = chunk_line_feed(line, line + (j + 1) * token_length + 1 + remark_reach, r.end)) !=
              nullptr) {
        ++next;
        goto store;
      }
      stopped = token_stop::look_closer;
      break;
    }
    {
      // "xxx", as the plain path reads it: it clears what the tokens before it
      // set but the last character; the tokens after it are read on to where
      // they stop.
      const char* token = line + j * token_length;
      row_word word = notes;  // of the token read last, in its kind
      row_word row = notes & kept_by_xxx;
      while (word_kind(word) == note_lookup::goes_on) {
        token += token_length;
        if (static_cast<std::size_t>(token - line) >= last_boundary) {
          stopped = token_stop::look_closer;
          goto done;
        }
        word = line_token_word(lookup, words, token);
        if ((word & xxx_flag) != 0) {
          row &= kept_by_xxx;
        } else if ((word & other_flag) != 0) {
          stopped = token_stop::look_closer;
          goto done;
        } else {
          row |= word;
        }
      }
      const char* const stop = token + token_length;
      const unsigned kind = word_kind(word);
      if (kind == note_lookup::then_lf) {
        next = stop + 1;
      } else if (kind == note_lookup::then_cr && stop[1] == '\n') {
        next = stop + 2;
      } else if (kind == note_lookup::then_tab &&
                 ((next = near_line_feed(stop + 1)) != nullptr ||
                  (next = chunk_line_feed(line, stop + 1 + remark_reach, r.end)) != nullptr)) {
        ++next;
      } else {
        stopped = token_stop::look_closer;
        break;
      }
      notes = row;
    }
  store:
    store_row_line(out, notes);
    out += row_line_length;
    line = next;
  }
done:
  r.line = line;
  r.out = out;
  return stopped;
}
}  // namespace

// Kept out of line, so that the loop has the registers to itself.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool convert_usual_lines(source_reader* source, roll_writer* roll, note_lookup* lookup,
                         int* amount, char* seen) {
  // A line is read where a scan and the character after it are in the block,
  // so that a CR's line feed can be looked at.
  constexpr std::size_t reach = block_size + 1;
  if (source->end - source->next < reach || io_block_size < row_line_length) return false;
  // The places in the block and in the roll's block are kept here and written
  // back once, at the end of the run, with the lines taken: a row for each,
  // and the END line.
  const char* const end = source->buffer + source->end;
  const char* const last_line = end - reach;  // where a line may start
  fast_run r{};
  r.line = source->buffer + source->next;
  r.end = end;
  r.out = r.run_start = roll->pending + roll->used;
  r.last_row = roll->pending + (io_block_size - row_line_length);
  r.roll = roll;
  r.lookup = lookup;
  r.amount = amount;
  r.seen = seen;
  bool ended = false;
  if (amount) {
    // A conversion: lines one after the other, token by token, while
    // token_line_reach characters of each are in the block.
    while (static_cast<std::size_t>(end - r.line) >= token_line_reach) {
      if (r.out > r.last_row && !hand_rows_over(r)) goto finish;  // write_row() then tells
      // The lines that start where token_line_reach characters are in the
      // block, and no more of them than rows that the roll's block has room
      // for: each line moves on by a character at least.
      const std::size_t by_length = static_cast<std::size_t>(end - r.line) - token_line_reach + 1;
      const std::size_t by_room =
          static_cast<std::size_t>(r.last_row - r.out) / row_line_length + 1;
      if (token_lines(r, r.line + std::min(by_length, by_room)) == token_stop::spent) continue;
      const line_taken taken = take_line(r);
      if (taken == line_taken::taken) continue;
      ended = taken == line_taken::ended;
      goto finish;
    }
  } else if (static_cast<std::size_t>(end - r.line) >= window_reach) {
    // Windows, while the lines keep within them: the first one at the line.
    bool made = true;
    if (r.out > r.last_row) made = hand_rows_over(r);
    window_stop stopped = made ? window_stop::lf_line : window_stop::no_room;
    r.base = r.line;
    if (made) r.controls = window_controls(r.base);
    for (;;) {
      if (stopped == window_stop::lf_line)
        stopped = window_lines<false>(r);
      else if (stopped == window_stop::crlf_line)
        stopped = window_lines<true>(r);
      else
        break;
    }
    if (stopped != window_stop::near_end) {
      ended = stopped == window_stop::ended;
      r.controls = 0;
    }
    if (stopped != window_stop::near_end) goto finish;
  }
  // One line at a time, near the end of the block.
  while (r.line <= last_line) {
    const line_taken taken = take_line(r);
    if (taken == line_taken::taken) continue;
    ended = taken == line_taken::ended;
    break;
  }
finish:
  r.lines +=
      static_cast<long>((r.out - r.run_start) / static_cast<std::ptrdiff_t>(row_line_length));
  if (seen) see_rows(r.run_start, r.out, seen);
  source->next = static_cast<std::size_t>(r.line - source->buffer);
  roll->used = static_cast<std::size_t>(r.out - roll->pending);
  if (r.lines > 0) {
    source->line_number += r.lines;
    source->column = 1;
  }
  return ended;
}

namespace {

bool fail(conversion_problem* problem, problem_kind kind, const line_info& at) {
  problem->kind = kind;
  problem->line = at.line;
  problem->column = at.column;
  return false;
}

bool convert_lines(conversion* c) {
  source_reader* const source = &c->reader;
  roll_writer* const roll = &c->writer;
  conversion_problem* const problem = &c->problem;
  // Two bytes past the line, so that a token is always copied whole.
  char line[line_size + 2] = {};
  char row[row_length];
  int amount = 0;

  if (!write_tag_line(roll)) return fail(problem, problem_kind::cannot_write, source->info);
  getline(source, line);
  // A read error may have cut the line short: nothing read from that read on is used.
  if (source->failed) return fail(problem, problem_kind::cannot_read, source->info);
  start_row(row);
  if (!write_header_line(roll, line) || !write_row(roll, row))
    return fail(problem, problem_kind::cannot_write, source->info);
  if (is_end_line(line)) return true;

  build_note_lookup(&c->lookup, amount);
  for (;;) {
    if (convert_usual_lines(source, roll, &c->lookup, &amount)) return true;
    // The plain path, for every line: the definition of what a line does.
    const bool read = getline(source, line);
    if (source->failed) return fail(problem, problem_kind::cannot_read, source->info);
    if (!read) {
      // Found at the end of the file: named by its last line.
      fail(problem, problem_kind::no_end, source->info);
      problem->line = last_line(source);
      problem->column = 0;
      return false;
    }
    if (is_end_line(line)) return true;
    if (is_transpose_line(line)) {
      amount = read_transpose_amount(line, amount);
      if (!is_valid_transpose(amount)) {
        problem->amount = amount;
        return fail(problem, problem_kind::bad_transpose, source->info);
      }
      set_lookup_amount(&c->lookup, amount);
      continue;
    }
    // A note line: one row, whatever its tokens.
    const int bad = apply_note_line(line, amount, row, problem->written);
    if (bad >= 0) {
      std::memcpy(problem->token, line + bad, token_length);
      fail(problem, problem_kind::unknown_token, source->info);
      problem->column += bad;
      return false;
    }
    if (!write_row(roll, row)) return fail(problem, problem_kind::cannot_write, source->info);
  }
}

}  // namespace

bool convert(conversion* c, std::FILE* source, std::FILE* roll) {
  start_reading(&c->reader, source);
  start_writing(&c->writer, roll);
  c->problem = conversion_problem{problem_kind::none, 0, {}, {}, 0, 0};
  bool converted = convert_lines(c);
  if (converted && !write_end_line(&c->writer)) {
    converted = fail(&c->problem, problem_kind::cannot_write, c->reader.info);
  }
  // The lines written before a failure go to the roll file as well.
  if (!flush_roll(&c->writer) && converted)
    converted = fail(&c->problem, problem_kind::cannot_write, c->reader.info);
  return converted;
}
