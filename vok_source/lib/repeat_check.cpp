/*
 * Warns where a note sounds again before the comb can play it, and offers a fix where striking it
 * one row later would be enough. The score is walked once, its note rows passing through a short
 * window; a row is settled when enough rows after it are known to judge a move. The last strike of
 * each note carries over from row to row, and the distance in rows is compared with the least that
 * the strip profile allows. Files and byte buffers share the same path.
 */
#include "repeat_check.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "conversion.h"
#include "roll_reader.h"
#include "score_timing.h"
#include "score_walker.h"
#include "transpose.h"

namespace {

// |value| millimetres with at most two decimals: "2", "0.5", "1.33".
std::string millimetres(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f", value);
  // Trailing zeros go first, then a bare point: "2.00" becomes "2" and "0.50" becomes "0.5".
  std::size_t end = std::strlen(text);
  while (end > 0 && text[end - 1] == '0') --end;
  if (end > 0 && text[end - 1] == '.') --end;
  return std::string(text, end);
}

// A note line of the score as the repeat check keeps it for a while.
struct kept_row {
  long line;
  long column;
  std::string text;  // the part of the line that is read
  int amount;        // the TRANSPOSE in force
  std::uint32_t notes;
};

// Where the token that gives note |k| stands in |row|'s text (from 0; -1
// when none), and how many tokens give it.
long token_of(const kept_row& row, int k, int* count) {
  long at = -1;
  *count = 0;
  for (std::size_t i = 0; i + token_length <= row.text.size(); i += token_length) {
    char token[token_length + 1] = {row.text[i], row.text[i + 1], row.text[i + 2], '\0'};
    if (std::strcmp(token, "xxx") == 0) {
      // Tokens before the clear no longer count: in "C-2xxxC-2" the note C-2 is found at 6 with a
      // count of 1. Higher notes keep what was found.
      if (k < 4 * 6) {  // xxx clears G-1 to F#3
        at = -1;
        *count = 0;
      }
      continue;
    }
    doTranspose(token, row.amount);
    if (note_index(token) == k) {
      at = static_cast<long>(i);
      ++*count;
    }
  }
  return at;
}

struct repeat_finder {
  const char* name;
  const strip_profile* profile;
  int rows_per_beat;
  long least;
  std::deque<kept_row> window;  // from row |front|
  // The row number of window[0]; settle_front() moves both on together.
  long front = 0;
  // The row of each note's last strike, -1 until it has sounded.
  long last[note_count];
  bool moved[note_count] = {};  // the last strike is being moved a row later
  long last_insert_line = 0;
  std::vector<problem> found;
  // Repeats past most_repeat_warnings, counted for one closing summary that points to the first
  // one's line.
  long more = 0;
  long more_line = 0;
};

// The row at the front of the window, its repeats found.
void settle_front(repeat_finder* f) {
  const kept_row& row = f->window.front();
  const long j = f->front;
  const kept_row* next = f->window.size() > 1 ? &f->window[1] : nullptr;
  for (int k = 0; k < note_count; ++k) {
    if (!(row.notes & (1u << k))) continue;
    // With least at 3, a strike in row 10 and another in row 12 are 2 apart and warned about; row
    // 13 would be far enough.
    const long apart = f->last[k] < 0 ? -1 : j - f->last[k];
    if (apart < 0 || apart >= f->least) {
      f->last[k] = j;
      f->moved[k] = false;
      continue;
    }
    int count = 0;
    const long at = token_of(row, k, &count);
    const long column = row.column + (at < 0 ? 0 : at);
    // A move is offered only if it surely works: one token gives the note, both rows start their
    // lines, the lines are adjacent and share a TRANSPOSE, the next row lacks the note and has
    // room, and no other fix adds to that line. One row more must also suffice: with least at 3, a
    // distance of 2 can be mended and 1 cannot.
    bool fixable = !f->moved[k] && count == 1 && next != nullptr && next->line == row.line + 1 &&
                   next->column == 1 && row.column == 1 && next->amount == row.amount &&
                   !(next->notes & (1u << k)) && apart + 1 >= f->least &&
                   next->text.size() + token_length < static_cast<std::size_t>(line_size) &&
                   next->line != f->last_insert_line;
    // Moved to row 1 of the window, the note must not come too close to its next strike, so rows 2
    // to least have to be without it.
    for (std::size_t i = 2; fixable && i < f->window.size() && static_cast<long>(i) <= f->least;
         ++i)
      fixable = !(f->window[i].notes & (1u << k));
    f->last[k] = j;
    f->moved[k] = fixable;
    if (f->found.size() >= most_repeat_warnings) {
      if (f->more++ == 0) f->more_line = row.line;
      continue;
    }
    problem p;
    p.file = f->name;
    p.line = row.line;
    p.column = column;
    p.end_column = column + token_length;
    p.kind = severity::warning;
    p.code = "repeat-too-soon";
    p.message = repeat_words(k, apart, *f->profile, f->rows_per_beat);
    if (fixable) {
      const std::string token = row.text.substr(static_cast<std::size_t>(at), token_length);
      const long end = next->column + static_cast<long>(next->text.size());
      // The two edits belong together: the token is cut from this row and added after the next
      // row's text.
      p.fix = {edit{row.line, column, column + token_length, ""},
               edit{next->line, end, end, token}};
      f->last_insert_line = next->line;
    }
    p.source = row.text;
    p.source_column = row.column;
    f->found.push_back(p);
  }
  // Must stay last, as row refers to the element removed here.
  f->window.pop_front();
  ++f->front;
}

}  // namespace

long least_rows_apart(const strip_profile& profile, int rows_per_beat) {
  const double rows = profile.repeat / row_pitch(profile, rows_per_beat);
  // Part of a row counts as a whole one: 8 mm at 3 mm a row is 2.67, so 3 rows. The small
  // subtraction keeps a rounding error just above a whole number from adding a row.
  return static_cast<long>(std::ceil(rows - 1e-9));
}

std::string repeat_words(int note, long rows_apart, const strip_profile& profile,
                         int rows_per_beat) {
  return std::string(note_table[note]) + " sounds again " +
         millimetres(static_cast<double>(rows_apart) * row_pitch(profile, rows_per_beat)) +
         " mm after the last one; the comb needs " + millimetres(profile.repeat) + " mm";
}

namespace {

// find_repeats() of the score that |score| or, without it, the |length|
// bytes at |bytes| hold.
std::vector<problem> repeats_of(std::FILE* score, const char* bytes, std::size_t length,
                                const char* name, const strip_profile& profile) {
  const int rows_per_beat =
      score ? rows_per_beat_of_score(score) : rows_per_beat_of_bytes(bytes, length);
  const long least = least_rows_apart(profile, rows_per_beat);
  // Rows one apart are far enough: no note can come too soon, and the
  // score need not be read.
  if (least <= 1) return {};
  const std::unique_ptr<repeat_finder> f(new repeat_finder);
  f->name = name;
  f->profile = &profile;
  f->rows_per_beat = rows_per_beat;
  f->least = least;
  for (long& l : f->last) l = -1;
  const std::unique_ptr<score_walker> w(new score_walker);
  if (score)
    start_walk(w.get(), score);
  else
    start_walk_bytes(w.get(), bytes, length);
  walked_line l;
  bool ended = false;
  bool good = walk_line(w.get(), &l) && !w->ended;
  while (good && walk_line(w.get(), &l)) {
    if (l.kind == walked_kind::end) {
      ended = true;
      break;
    }
    // A TRANSPOSE line takes no row, so distances count note lines alone.
    if (l.kind == walked_kind::transpose) {
      good = !l.bad_transpose;
      continue;
    }
    char copy[line_size + 2] = {};
    std::strcpy(copy, l.text);
    char row[row_length];
    char written[token_length + 1];
    if (apply_note_line(copy, l.amount, row, written) >= 0) {
      good = false;
      break;
    }
    kept_row kept{l.line, l.column, l.text, l.amount, 0};
    for (int k = 0; k < note_count; ++k)
      if (has_note(row, k)) kept.notes |= 1u << k;
    f->window.push_back(kept);
    // At this size the front row has least + 1 rows behind it, enough for every look ahead in
    // settle_front().
    if (static_cast<long>(f->window.size()) > f->least + 1) settle_front(f.get());
  }
  if (score) std::rewind(score);
  // A score that is damaged or lacks its end gives no warnings at all, even if some were already
  // found.
  if (!good || !ended || w->reader.failed) return {};
  while (!f->window.empty()) settle_front(f.get());
  if (f->more > 0) {
    problem p;
    p.file = name;
    p.line = f->more_line;
    p.kind = severity::warning;
    p.code = "repeat-too-soon";
    p.message =
        std::to_string(f->more) + (f->more == 1 ? " more note sounds" : " more notes sound") +
        " again too soon from here on; the comb needs " + millimetres(profile.repeat) + " mm";
    f->found.push_back(p);
  }
  // The list is a member, not a local variable, so without the move it would be copied.
  return std::move(f->found);
}

}  // namespace

std::vector<problem> find_repeats(std::FILE* score, const char* name,
                                  const strip_profile& profile) {
  return repeats_of(score, nullptr, 0, name, profile);
}

std::vector<problem> find_repeats_bytes(const char* bytes, std::size_t length, const char* name,
                                        const strip_profile& profile) {
  return repeats_of(nullptr, bytes, length, name, profile);
}
