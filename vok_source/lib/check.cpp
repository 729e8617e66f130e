#include "check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "conversion.h"
#include "note_names.h"
#include "repeat_check.h"
#include "roll_output.h"
#include "transpose.h"

namespace {

// The state of one check of a stretch: the same reader and lookup as a
// conversion, a writer that keeps nothing, and what the note at the end needs.
struct checker {
  check_space& space;
  conversion& work;
  const char* name;
  check_tally& tally;
  int amount;
  bool lone_cr;  // the score's lines end in a lone CR
  problem_sink sink;
  // The line being checked, as read, for showing it under a problem.
  long source_line = 0;
  long source_column = 1;
  std::string source;
  // A line meant as END ("end", "END."), said once the next line shows
  // whether it is the last: only then is it mended to END.
  bool end_pending = false;
  long end_line = 0;
  long end_column = 0;
  std::string end_text{};
};

void say(checker* c, const char* code, long line, long column, severity kind,
         const std::string& text, long width = 0, std::vector<edit> fix = {},
         const std::string& hint = "") {
  if (kind == severity::error && c->tally.first_error_line == 0) c->tally.first_error_line = line;
  // A piece of a line past its first 998 characters is read as a line of
  // its own, but the writer wrote no such line: no correction of it is
  // obvious, and one made would shift the pieces after it.
  for (const edit& e : fix)
    if (e.line != 0 && e.column > chunk_length) {
      fix.clear();
      break;
    }
  problem p;
  p.file = c->name;
  p.line = line;
  p.column = column;
  p.end_column = column + width;
  p.kind = kind;
  p.code = code;
  p.message = text;
  p.hint = hint;
  p.fix = std::move(fix);
  // Only a place in a line is shown under its text. The fast path reads
  // lines without keeping them, so for a line as a whole (a missing END,
  // named by the last line) the text would depend on which path read it.
  if (line != 0 && column > 0 && line == c->source_line) {
    p.source = c->source;
    p.source_column = c->source_column;
  }
  report(&c->tally.counts, c->sink, p);
}

// A fix of one edit.
std::vector<edit> replace(long line, long column, long end_column, const std::string& text) {
  return {edit{line, column, end_column, text}};
}

std::string signed_amount(int amount) { return (amount > 0 ? "+" : "") + std::to_string(amount); }

// A token as a natural or sharp name and octave, whatever its range: "C#4".
std::string spelled(const char* token) { return quoted(token, token_length); }

bool is_pitch_letter(char c) { return c >= 'A' && c <= 'G'; }
bool is_accidental(char c) { return c == '-' || c == '#' || c == 'b'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Records the notes a token as written names, for the note: at the end.
void note_range(checker* c, const char* written) {
  const int k = token_note(written, 0);
  if (k == not_a_note_name) return;
  if (k < c->tally.lowest) c->tally.lowest = k;
  if (k > c->tally.highest) c->tally.highest = k;
}

// "transpose,5" or "Transpose 5": TRANSPOSE, not in capitals.
bool is_lower_case_transpose(const char* line) {
  static const char word[] = "TRANSPOSE";
  for (int i = 0; i < 9; ++i)
    if (std::toupper(static_cast<unsigned char>(line[i])) != word[i]) return false;
  return (line[9] == ',' || line[9] == ' ') && std::strncmp(line, word, 9) != 0;
}

// "end", "End", " END", "END." or "E N D": a line plainly meant as END, which
// no line of notes can be (a note's second character is -, # or b).
bool looks_like_end(const char* line) {
  std::string word;
  for (const char* p = line; *p; ++p)
    if (*p != ' ') word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  while (!word.empty() && word.back() == '.') word.pop_back();
  return word == "END" && std::strcmp(line, "END") != 0;
}

// A token that names a note the line holds already, from the token at |first|.
struct repeat {
  std::size_t at;
  std::size_t first;
};

// The tokens of |line| that name, at |amount|, a note that a token before
// them set and no "xxx" between cleared: the row has it already, so it
// sounds once. Read up to the first token that is neither a note nor "xxx".
std::vector<repeat> repeated_notes(const char* line, int amount) {
  std::vector<repeat> found;
  long set_at[note_count];
  for (long& at : set_at) at = -1;
  const std::size_t length = std::strlen(line);
  for (std::size_t i = 0; i + token_length <= length; i += token_length) {
    if (std::strncmp(line + i, "xxx", token_length) == 0) {
      for (int k = 0; k < note_count; ++k)
        if (note_character[k] < row_length - 1) set_at[k] = -1;
      continue;
    }
    const int k = token_note(line + i, amount);
    if (!is_playable(k)) break;
    if (set_at[k] >= 0)
      found.push_back(repeat{i, static_cast<std::size_t>(set_at[k])});
    else
      set_at[k] = static_cast<long>(i);
  }
  return found;
}

// "E#2" is F-2, "B#2" C-3, "Fb2" E-2 and "Cb3" B-2: the note a name outside
// the table means, the octave digit changing at C; empty when there is none.
std::string respelled(const char* written) {
  const char letter = written[0];
  const char mark = written[1];
  if (!is_digit(written[2])) return "";
  std::string note;
  int octave = written[2] - '0';
  if (mark == '#' && letter == 'E') {
    note = "F-";
  } else if (mark == '#' && letter == 'B') {
    note = "C-";
    ++octave;
  } else if (mark == 'b' && letter == 'F') {
    note = "E-";
  } else if (mark == 'b' && letter == 'C') {
    note = "B-";
    --octave;
  } else {
    return "";
  }
  if (octave < 0 || octave > 9) return "";
  return note + static_cast<char>('0' + octave);
}

// What the check says of a token that is not known, and the fix it offers.
struct verdict {
  std::string text;
  std::string hint;           // the advice in the text, alone
  long width = token_length;  // of the text at fault
  std::vector<edit> fix;
  bool range_only = false;  // a note outside the range, and nothing else
  const char* code = "not-a-note";
};

// The words for a token that is not known: |written| as in the score,
// |token| as it stood when applied, at |amount|; |rest| is the line from the
// token on, which stands at |column| of |line|; |dropped| tells that the
// line went on past character 127.
verdict unknown_token(const char* written, const char* token, int amount, const char* line,
                      const char* rest, long line_number, long column, bool dropped) {
  verdict v;
  const std::size_t length = std::strlen(written);
  const std::string as_written = quoted(written, length);
  if (std::strspn(rest, " ") > 0 && rest[std::strspn(rest, " ")] == '\0') {
    const auto blanks = static_cast<long>(std::strlen(rest));
    v.code = "trailing-blank";
    v.text = std::string(blanks == 1 ? "a blank" : "blanks") +
             " at the end of the line: a note line holds only notes, without blanks; remove " +
             (blanks == 1 ? "it" : "them") + " (a remark starts with a tab)";
    v.width = blanks;
    v.fix = replace(line_number, column, column + blanks, "");
    v.hint =
        std::string("remove ") + (blanks == 1 ? "it" : "them") + "; a remark starts with a tab";
    return v;
  }
  if (length < static_cast<std::size_t>(token_length)) {
    v.width = static_cast<long>(length);
    v.code = "short-token";
    if (dropped && rest + length == line + line_size - 1) {
      v.text = as_written +
               " is cut short by the end of the line: a line holds 127 characters (42 notes), "
               "and the rest is not read; put the rest on a line of its own";
      v.hint = "put the rest on a line of its own";
      return v;
    }
    v.text = as_written + " is cut short: a note has three characters, such as C-2";
    if (length == 2 && is_pitch_letter(written[0]) && is_digit(written[1])) {
      v.hint = "a natural is written with '-', as in " +
               quoted(std::string{written[0], '-', written[1]}.c_str(), token_length);
      v.text += "; " + v.hint;
      v.fix = replace(line_number, column + 1, column + 1, "-");
    }
    return v;
  }
  std::string text;
  const bool flat = written[1] == 'b';
  const bool changed = std::memcmp(written, token, token_length) != 0;
  char sharp[token_length + 1] = {written[0], written[1], written[2], '\0'};
  doTranspose(sharp, 0);  // the flat read as the sharp below, before any shift
  const bool name = is_pitch_letter(written[0]) && is_accidental(written[1]) &&
                    is_digit(written[2]) && note_number(sharp) != not_a_note_name;
  if (name) {
    const int k = note_number(token);
    const std::string became = spelled(token);
    v.code = "out-of-range";
    if (k == not_a_note_name) {  // only a shift past the octave digits gets here
      v.code = "no-note-transposed";
      text = as_written + " at TRANSPOSE " + signed_amount(amount) + " is " + became +
             ", which is no note";
    } else {
      text = as_written;
      if (flat) text += " (" + spelled(sharp) + ")";
      if (amount != 0) text += " at TRANSPOSE " + signed_amount(amount) + " is " + became + ",";
      text += k < 0 ? " below G-1, the lowest note" : " above C-4, the highest note";
      if (amount == 0) text.insert(text.find(k < 0 ? " below" : " above"), " is");
      v.range_only = true;
    }
    v.text = text + "; the notes run from G-1 to C-4";
    return v;
  }
  const std::string instead = respelled(written);
  if (!instead.empty()) {
    // E#, B#, Fb and Cb, which the names do not have: the note they mean.
    v.code = "no-such-name";
    v.hint = "write " + quoted(instead.c_str(), instead.size());
    v.text = as_written + " is " + instead + ": the note names have no E#, B#, Fb or Cb; " + v.hint;
    v.fix = replace(line_number, column, column + token_length, instead);
    return v;
  }
  // Only a shift names the token anew; a flat read as a sharp is no transposition.
  text = as_written + (changed && amount != 0 ? " (" + spelled(token) + " once transposed)" : "") +
         " is not a note";
  // Hints for the usual slips, and the fix where it is plain.
  const std::size_t statement = text.size();
  bool hinted = true;
  if (written[0] == ' ') {
    const auto blanks = static_cast<long>(std::strspn(rest, " "));
    text += ": tokens are written one after another, without blanks";
    v.code = "blank-in-notes";
    v.fix = replace(line_number, column, column + blanks, "");
  } else if (std::memchr(written, ' ', token_length)) {
    text += ": tokens are written one after another, without blanks";
    v.code = "blank-in-notes";
  } else if (written[0] >= 'a' && written[0] <= 'g' && is_accidental(written[1])) {
    const char upper[2] = {static_cast<char>(written[0] - 'a' + 'A'), '\0'};
    v.code = "lower-case-letter";
    text += ": pitch letters are capitals, as in " +
            quoted(std::string{upper[0], written[1], written[2]}.c_str(), token_length);
    v.fix = replace(line_number, column, column + 1, upper);
  } else if (is_pitch_letter(written[0]) && is_digit(written[1])) {
    v.code = "missing-dash";
    text += ": a natural is written with '-', as in " +
            quoted(std::string{written[0], '-', written[1]}.c_str(), token_length);
    v.fix = replace(line_number, column + 1, column + 1, "-");
  } else if (is_pitch_letter(written[0]) && is_accidental(written[1]) && !is_digit(written[2])) {
    v.code = "no-octave";
    text += ": the third character is the octave, a digit from 1 to 4, as in " +
            quoted(std::string{written[0], written[1], '2'}.c_str(), token_length);
  } else if (written[0] >= 'H' && written[0] <= 'Z' && written[0] != 'T' &&
             is_accidental(written[1])) {
    text += ": the pitch letters run from A to G";
    v.code = "bad-letter";
  } else {
    hinted = false;
  }
  if (!looks_like_end(line) &&
      (std::strchr(rest, ' ') || (std::isalpha(static_cast<unsigned char>(rest[0])) &&
                                  std::islower(static_cast<unsigned char>(rest[1])) &&
                                  !(is_pitch_letter(rest[0]) && rest[1] == 'b')))) {
    text += " (a remark starts with a tab)";
    if (!hinted) v.code = "remark-without-tab";
    if (!hinted && rest != line) v.fix = replace(line_number, column, column, "\t");
  }
  v.text = text;
  // The hint alone: ": X" and " (Y)" become "X; Y".
  std::string hint = text.substr(statement);
  if (hint.compare(0, 2, ": ") == 0) hint.erase(0, 2);
  const std::size_t remark = hint.find(" (a remark starts with a tab)");
  if (remark != std::string::npos)
    hint.replace(remark, std::string::npos, "; a remark starts with a tab");
  else if (hint.compare(0, 2, " (") == 0)
    hint = hint.substr(2, hint.size() - 3);
  if (hint.compare(0, 2, "; ") == 0) hint.erase(0, 2);
  v.hint = hint;
  return v;
}

// The checks of a line that the reader cut or read oddly, before its rules.
void reading_warnings(checker* c, const line_info& info, const char* line) {
  const long length = static_cast<long>(std::strlen(line));
  if (info.text_dropped)
    say(c, "text-past-127", info.line, info.column + line_size - 1, severity::warning,
        "the text goes on past character 127, and the rest is not read");
  if (info.chunk_cut)
    say(c, "line-over-998", info.line, info.column + chunk_length, severity::warning,
        "the line has 998 characters or more: what follows them is read as a line of its own");
  if ((info.stop == '\r' || info.stop == '\0') && info.after_length > 0 && !c->lone_cr)
    say(c, "line-cut", info.line, info.column + length, severity::warning,
        std::string(info.stop == '\r' ? "a CR" : "a NUL") +
            " cuts the line here: the rest of it is not read");
  if (length == 0 && info.stop == '\t' && info.after_length == token_length &&
      note_index(info.after) >= 0)
    say(c, "note-in-remark", info.line, info.column, severity::warning,
        "the line starts with a tab, so it is a rest and " + quoted(info.after, token_length) +
            " is part of a remark");
}

// The whole line is note tokens, and so was probably meant as the first beat.
bool all_notes(const char* line) {
  const std::size_t length = std::strlen(line);
  if (length == 0 || length % token_length != 0) return false;
  for (std::size_t i = 0; i < length; i += token_length) {
    const int k = token_note(line + i, 0);
    if (!is_playable(k) && std::strncmp(line + i, "xxx", token_length) != 0) return false;
  }
  return true;
}

// The column of the header's line end when it is a lone CR (the file's
// lines end in CR alone), 0 otherwise; |peeked| holds the file's first
// |length| bytes, or is null when they could not be looked at, and then only
// what the reader kept of the header tells.
long lone_cr_column(const char* peeked, std::size_t length, const line_info& info,
                    const char* line) {
  if (!peeked)
    return info.stop == '\r' && info.after_length > 0
               ? info.column + static_cast<long>(std::strlen(line))
               : 0;
  const std::size_t piece = std::min(length, static_cast<std::size_t>(chunk_length));
  for (std::size_t i = 0; i < piece; ++i) {
    if (peeked[i] == '\n') return 0;
    if (peeked[i] == '\r')
      return i + 1 < length && peeked[i + 1] != '\n' ? static_cast<long>(i) + 1 : 0;
  }
  return 0;
}

void check_header(checker* c, const char* line, const char* peeked, std::size_t length) {
  const line_info& info = c->work.reader.info;
  if (static_cast<unsigned char>(line[0]) == 0xEF && static_cast<unsigned char>(line[1]) == 0xBB &&
      static_cast<unsigned char>(line[2]) == 0xBF)
    say(c, "byte-order-mark", 1, 1, severity::warning,
        "the file starts with a UTF-8 byte order mark, which is copied into the roll's header", 3,
        replace(1, 1, 4, ""));
  const long lone_cr = lone_cr_column(peeked, length, info, line);
  if (lone_cr > 0) {
    c->lone_cr = true;
    say(c, "lone-cr", 1, lone_cr, severity::warning,
        "the lines end in a lone CR, so the score reads as one long line and has no END line; "
        "save it with LF or CR LF line ends",
        1, replace(0, 0, 0, "lone CR"));
  }
  reading_warnings(c, info, line);
  if (is_end_line(line))
    say(c, "end-in-header", 1, 1, severity::warning,
        "the header reads END, so the score ends here");
  else if (all_notes(line))
    say(c, "notes-in-header", 1, 1, severity::warning,
        "the first line is the header and is not read as notes: this beat is lost");
}

void serve_amount(check_space* space, int amount);

void check_transpose(checker* c, const char* line) {
  const line_info& info = c->work.reader.info;
  // The same reading as the conversion's: with no number the amount stays.
  const bool has_number = read_transpose_amount(line, 0) == read_transpose_amount(line, 1);
  const int amount = read_transpose_amount(line, c->amount);
  std::string hint;
  std::vector<edit> fix;
  if (!has_number && line[9] == ' ') {
    // "TRANSPOSE -5": the number is there, the comma is not.
    const std::string with_comma = std::string("TRANSPOSE,") + (line + 10);
    if (read_transpose_amount(with_comma.c_str(), 0) ==
        read_transpose_amount(with_comma.c_str(), 1)) {
      hint = ": write the comma, as in " + quoted(with_comma.c_str(), with_comma.size());
      fix = replace(info.line, info.column + 9, info.column + 10, ",");
    }
  } else if (!has_number && line[9] == '\0') {
    hint = ": write the comma and the amount, as in 'TRANSPOSE,5'";
  }
  const auto width = static_cast<long>(std::strlen(line));
  if (!has_number && c->amount == 0) {
    say(c, "transpose-unset", info.line, info.column, severity::error,
        "TRANSPOSE without a number keeps the amount, but none is set yet" + hint, width,
        std::move(fix), hint.empty() ? "" : hint.substr(2));
    return;
  }
  if (!has_number) {
    say(c, "transpose-kept", info.line, info.column, severity::warning,
        "TRANSPOSE without a number keeps the amount " + signed_amount(c->amount) + hint, width,
        std::move(fix), hint.empty() ? "" : hint.substr(2));
    return;
  }
  if (!is_valid_transpose(amount)) {
    say(c, "transpose-amount", info.line, info.column, severity::error,
        "invalid transpose amount " + std::to_string(amount) +
            ": it must be from -20 to 20, and not 0",
        width);
    return;
  }
  c->amount = amount;
  c->tally.transposed = true;
  serve_amount(&c->space, amount);
}

// Names each note that tokens of |line| name again, once, at the first
// token that does, with the fix that removes every one of them: it sounds once.
void check_repeats(checker* c, const char* line) {
  const line_info& info = c->work.reader.info;
  const std::vector<repeat> found = repeated_notes(line, c->amount);
  for (std::size_t i = 0; i < found.size(); ++i) {
    bool named = false;  // by a repeat before it, of the same token
    for (std::size_t j = 0; j < i; ++j) named = named || found[j].first == found[i].first;
    if (named) continue;
    std::vector<edit> fix;
    for (const repeat& r : found)
      if (r.first == found[i].first) {
        const long column = info.column + static_cast<long>(r.at);
        fix.push_back(edit{info.line, column, column + token_length, ""});
      }
    const std::string again = quoted(line + found[i].at, token_length);
    const std::string first = quoted(line + found[i].first, token_length);
    const std::string times = fix.size() == 1 ? "twice" : std::to_string(fix.size() + 1) + " times";
    const std::string hint = fix.size() == 1 ? "remove the second, or give it a line of its own"
                                             : "keep one, or give each a line of its own";
    std::string text = again;
    if (again == first)
      text += " is written " + times + " on the line";
    else
      text += " is the note of " + first + " before it on the line";
    text += ", but a line is one beat and sounds each note once: ";
    text += hint;
    say(c, "note-twice", info.line, info.column + static_cast<long>(found[i].at), severity::warning,
        text, token_length, std::move(fix), hint);
  }
}

// A fix of |line| (at |column| of its line) that would name a note twice,
// which a check never offers.
bool makes_repeat(const std::vector<edit>& fix, const char* line, long line_number, long column,
                  int amount) {
  if (fix.size() != 1 || fix[0].line != line_number) return false;
  std::string mended = line;
  if (fix[0].column < column || fix[0].end_column < fix[0].column) return false;
  const auto from = static_cast<std::size_t>(fix[0].column - column);
  if (from > mended.size()) return false;
  mended.replace(from, static_cast<std::size_t>(fix[0].end_column - fix[0].column), fix[0].text);
  return !repeated_notes(mended.c_str(), amount).empty();
}

void check_note_line(checker* c, const char* line) {
  const line_info& info = c->work.reader.info;
  if (looks_like_end(line)) {
    c->end_pending = true;
    c->end_line = info.line;
    c->end_column = info.column;
    c->end_text = line;
    return;
  }
  char copy[line_size + 2] = {};
  std::strcpy(copy, line);
  char row[row_length];
  char written[token_length + 1];
  const int bad = apply_note_line(copy, c->amount, row, written);
  check_repeats(c, line);
  for (std::size_t i = 0; i + token_length <= std::strlen(line); i += token_length)
    note_range(c, line + i);
  if (bad < 0) {
    for (int k = 0; k < row_length; ++k)
      c->tally.seen[k] = static_cast<char>(c->tally.seen[k] | row[k]);
    return;
  }
  if (bad == 0 && is_lower_case_transpose(line)) {
    std::string instead = std::string("TRANSPOSE") + (line + 9);
    if (instead[9] == ' ') instead[9] = ',';
    say(c, "transpose-case", info.line, info.column, severity::error,
        quoted(line, std::strlen(line)) + " is read as notes: TRANSPOSE is written in capitals, " +
            "as in " + quoted(instead.c_str(), instead.size()),
        9, replace(info.line, info.column, info.column + 10, instead.substr(0, 10)),
        "TRANSPOSE is written in capitals, as in " + quoted(instead.c_str(), instead.size()));
    return;
  }
  verdict v = unknown_token(written, copy + bad, c->amount, line, line + bad, info.line,
                            info.column + bad, info.text_dropped);
  if (makes_repeat(v.fix, line, info.line, info.column, c->amount)) {
    v.fix.clear();
    v.text += "; mended so, the line would name a note twice, which sounds once";
  }
  if (v.range_only) ++c->tally.range_errors;
  say(c, v.code, info.line, info.column + bad, severity::error, v.text, v.width, std::move(v.fix),
      v.hint);
}

// A line meant as END, read as notes, so that the conversion stops there.
// When it is the score's last line, |mend| it to END (and no END is then
// added after it); with more after it, it may not be the end that was meant.
void say_end_like(checker* c, bool mend) {
  c->end_pending = false;
  const auto width = static_cast<long>(c->end_text.size());
  say(c, "end-spelling", c->end_line, c->end_column, severity::error,
      quoted(c->end_text.c_str(), c->end_text.size()) +
          " is read as notes: only END alone in capitals ends the score; write 'END'",
      width,
      mend ? replace(c->end_line, c->end_column, c->end_column + width, "END")
           : std::vector<edit>(),
      "write 'END'");
}

// After END: anything more is a warning, once. False when the stretch ended
// before anything more could be read.
bool check_after_end(checker* c, char* line) {
  const bool read = getline(&c->work.reader, line);
  if (read && !c->work.reader.failed)
    say(c, "text-after-end", c->work.reader.info.line, c->work.reader.info.column,
        severity::warning, "text after END is not read");
  return read || c->work.reader.failed;
}

// The check's run of usual lines, read token by token as the conversion's
// token loop reads them, but keeping no rows: only what they add to the
// note at the end. It takes only lines that the plain check has nothing to
// say of: whole tokens, each a note or "xxx", that name no note twice, ended
// by LF or CR LF or by a tab and a remark whose line feed is in the block
// within the reader's chunk (a line that is only such a remark is a rest,
// unless its first three characters name a note), and the usual TRANSPOSE
// line.
//
// A token is read through the check's own tables (check_space): the place
// of its first two characters, as the conversion's lookup has it but with a
// code of its own for "xx" and for each way a line's tokens end, and there
// its bits. The bits of a line's tokens are or-ed into |notes| and added up
// into |sum|. Each known token adds one bit, its note's (the first also
// line_bit); a token that names no note adds unknown_bits; "xxx" takes its
// notes out of both. The difference of the two, |sum| - |notes|, grows by
// what each token shares with |notes| before it: so it stays 0 exactly
// while every token is a note that the line has not named yet (since the
// last "xxx" that cleared it). An unknown token shares line_bit with
// |notes| at least (below bit 31), and the ones after it the sign bit as
// well, which "xxx" keeps: what they add up to is never 0 (at most 42 of
// them; the parts below bit 31 add up to at least 1 and to less than 2^37,
// and each sign bit adds 2^63).

#if defined(__GNUC__)
#define VOK_CHECK_INLINE inline __attribute__((always_inline))
#else
#define VOK_CHECK_INLINE inline
#endif

// The bits: line_bit, then note k at bit k + 1; unknown_bits holds them all
// and the sign bit.
constexpr std::uint64_t line_bit = 1;
constexpr std::uint64_t unknown_bits = 0x8000000000000000u | ((std::uint64_t{1} << 31) - 1);
static_assert(note_count + 1 <= 31, "the notes fit below bit 31");
constexpr std::uint64_t note_bit_of(int k) { return std::uint64_t{2} << k; }

// What "xxx" keeps: line_bit, the sign bit, and the notes of the row's last
// character (G-3 to C-4), as kept_by_xxx keeps them.
struct xxx_kept_bits {
  std::uint64_t bits = line_bit | 0x8000000000000000u;
  constexpr xxx_kept_bits() {
    for (int k = 0; k < note_count; ++k)
      if (note_character[k] == row_length - 1) bits |= note_bit_of(k);
  }
};
constexpr std::uint64_t kept_by_xxx_bits = xxx_kept_bits{}.bits;

// The codes of check_tables::pitch above the conversion's pitches: a
// token that starts with "xx", and the four ways a line's tokens end.
constexpr unsigned pair_xx = 250;
constexpr unsigned pair_tab = 251;        // a tab
constexpr unsigned pair_cr_lf = 252;      // CR LF
constexpr unsigned pair_line_feed = 253;  // a line feed
constexpr unsigned pair_other_end = 255;  // any other control character up to CR
static_assert(pair_xx > note_lookup::no_part, "above every pitch");

// Fills the check's tables of |space| from its lookup.
void build_token_tables(check_space* space) {
  const note_lookup& lookup = space->work.lookup;
  std::memcpy(space->tables.octave, lookup.octave, sizeof lookup.octave);
  std::memcpy(space->tables.pitch, lookup.pitch, sizeof lookup.pitch);
  // The pairs whose first character ends a line's tokens, and "xx".
  for (int first = 0; first <= '\r'; ++first)
    for (int second = 0; second < 256; ++second) {
      const char two[2] = {static_cast<char>(first), static_cast<char>(second)};
      space->tables.pitch[note_lookup::pair_index(two)] =
          static_cast<unsigned char>(first == '\t'                     ? pair_tab
                                     : first == '\r' && second == '\n' ? pair_cr_lf
                                     : first == '\n'                   ? pair_line_feed
                                                                       : pair_other_end);
    }
  space->tables.pitch[note_lookup::pair_index("xx")] = pair_xx;
  constexpr std::size_t places = sizeof lookup.word / sizeof lookup.word[0];
  static_assert(places == check_tables::places, "a place for each word");
  for (std::size_t place = 0; place < places; ++place) {
    std::uint64_t bits = unknown_bits;
    for (int k = 0; k < note_count; ++k)
      if (place < pair_xx && lookup.word[place] == (empty_row_word | note_words.word[k]))
        bits = note_bit_of(k);
    space->tables.bits[place] = bits;
    space->tables.first_bits[place] = bits | line_bit;
  }
}

// Makes the lookup of |space| and its tables serve |amount|.
void serve_amount(check_space* space, int amount) {
  set_lookup_amount(&space->work.lookup, amount);
  std::memcpy(space->tables.octave, space->work.lookup.octave, sizeof space->tables.octave);
  space->lookup_amount = amount;
}

bool is_xxx(const char* at) { return at[0] == 'x' && at[1] == 'x' && at[2] == 'x'; }

// What the check's token loop works at.
struct token_run {
  const char* line;   // the next line
  const char* end;    // of the source block
  std::uint64_t all;  // the bits of the lines taken, or-ed
  long lines;         // the lines taken
  check_space* space;
  int amount;       // the TRANSPOSE amount in force
  bool transposed;  // a TRANSPOSE line was taken
};

// What next_token() found: the line goes on, or it is for the plain check,
// or it ends the other way (LF or CR LF), or it was served, or its tokens
// end before token k (1 to 11) with a tab (remark + k).
enum class token_step : std::size_t { goes_on, plain, other_ending, served, remark };

// Reads the token at |at| whose place code is |pitch|, below pair_tab: adds
// its bits to |notes| and |sum|, or clears them as "xxx" does.
VOK_CHECK_INLINE void add_token(const check_tables& t, unsigned pitch, const char* at,
                                std::uint64_t& notes, std::uint64_t& sum) {
  if (pitch == pair_xx) {
    if (at[2] == 'x') {
      sum -= notes & ~kept_by_xxx_bits;
      notes &= kept_by_xxx_bits;
      return;
    }
    pitch = note_lookup::no_part;  // no note
  }
  const std::uint64_t bits = t.bits[pitch + t.octave[static_cast<unsigned char>(at[2])]];
  sum += bits;
  notes |= bits;
}

// Reads token |k| of the line at |line|, whose tokens before it have given
// |notes| and |sum|: adds it, or, where the tokens end, serves the line
// when that is its usual end (known notes, each once, and LF or CR LF as
// |crlf| says).
template <bool crlf, std::size_t k>
VOK_CHECK_INLINE token_step next_token(const check_tables& t, const char*& line,
                                       std::uint64_t& notes, std::uint64_t& sum,
                                       std::uint64_t& all) {
  const char* const at = line + k * token_length;
  const unsigned pitch = t.pitch[note_lookup::pair_index(at)];
  if (pitch < pair_xx) {
    const std::uint64_t bits = t.bits[pitch + t.octave[static_cast<unsigned char>(at[2])]];
    sum += bits;
    notes |= bits;
    return token_step::goes_on;
  }
  if (pitch == (crlf ? pair_cr_lf : pair_line_feed)) {
    if (sum != notes) return token_step::plain;
    all |= notes;
    line = at + (crlf ? 2 : 1);
    return token_step::served;
  }
  if (pitch == pair_xx) {
    add_token(t, pitch, at, notes, sum);
    return token_step::goes_on;
  }
  if (sum != notes) return token_step::plain;
  if (pitch == pair_tab)
    return static_cast<token_step>(k + static_cast<std::size_t>(token_step::remark));
  return pitch == (crlf ? pair_line_feed : pair_cr_lf) ? token_step::other_ending
                                                       : token_step::plain;
}

// How check_token_lines() stopped: after |budget| lines, at a line that
// ends the other way (LF or CR LF), or at a line for the plain check.
enum class token_stop { spent, other_ending, plain };

// Takes at most |budget| lines of |r|, one after the other, while each is
// one the check has nothing to say of and ends in LF (|crlf| false) or CR
// LF (true) where it ends in either. The caller sees that token_line_reach
// characters from each line are in the block.
template <bool crlf>
VOK_CHECK_INLINE token_stop check_token_lines(token_run& r, std::size_t budget) {
  const char* line = r.line;
  std::uint64_t all = r.all;
  const check_tables& t = r.space->tables;
  const std::uint16_t cr_lf = two_characters("\r\n");
  const std::size_t given = budget;
  constexpr std::size_t unrolled_tokens = 12;
  constexpr std::size_t last_boundary = 126;  // 42 tokens: 127 characters are kept
  token_stop stopped = token_stop::spent;
  for (; budget != 0; --budget) {
    std::uint64_t notes = t.first_bits[t.pitch[note_lookup::pair_index(line)] +
                                       t.octave[static_cast<unsigned char>(line[2])]];
    std::uint64_t sum = notes;
    const char* stop;
    const char* next;
    if (static_cast<std::int64_t>(notes) < 0) {  // the first token is no note
      if (is_xxx(line)) {
        notes = sum = line_bit;
      } else if (*line == '\t' && note_index(line + 1) < 0) {
        notes = 0;  // a rest, with a remark that is no note
        stop = line;
        goto remark;
      } else if (crlf ? two_characters(line) == cr_lf : *line == '\n') {
        line += crlf ? 2 : 1;  // an empty line: a rest
        continue;
      } else {
        if (*line == 'T') {
          // The usual TRANSPOSE line, whose text ends within its first 13
          // characters.
          constexpr std::size_t shortest = 11;  // "TRANSPOSE,1"
          constexpr std::size_t longest = 13;   // "TRANSPOSE,-20"
          stop = line + shortest;
          while (stop < line + longest && !ends_tokens(*stop)) ++stop;
          int shift;
          if (ends_tokens(*stop) && (crlf ? two_characters(stop) == cr_lf : *stop == '\n') &&
              read_plain_transpose(line, static_cast<std::size_t>(stop - line), &shift)) {
            r.amount = shift;
            r.transposed = true;
            serve_amount(r.space, shift);
            line = stop + (crlf ? 2 : 1);
            continue;
          }
        }
        stopped = token_stop::plain;
        break;
      }
    }
    {
      // Up to twelve tokens, each with its own way out.
      token_step step = next_token<crlf, 1>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 2>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 3>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 4>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 5>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 6>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 7>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 8>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 9>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 10>(t, line, notes, sum, all);
      if (step == token_step::goes_on) step = next_token<crlf, 11>(t, line, notes, sum, all);
      if (step == token_step::served) continue;
      if (step > token_step::served) {
        stop =
            line + (static_cast<std::size_t>(step) - static_cast<std::size_t>(token_step::remark)) *
                       token_length;
        goto remark;
      }
      if (step != token_step::goes_on) {
        stopped = step == token_step::other_ending ? token_stop::other_ending : token_stop::plain;
        break;
      }
      stop = line + unrolled_tokens * token_length;
    }
    for (;;) {
      const unsigned pitch = t.pitch[note_lookup::pair_index(stop)];
      if (pitch >= pair_tab) break;
      if (static_cast<std::size_t>(stop - line) >= last_boundary) {
        stopped = token_stop::plain;  // the plain path keeps 127 characters
        goto done;
      }
      add_token(t, pitch, stop, notes, sum);
      stop += token_length;
    }
    // A token that is not a note, or a note named twice; or the end.
    if (sum != notes) {
      stopped = token_stop::plain;
      break;
    }
    if (crlf ? two_characters(stop) == cr_lf : *stop == '\n') {
      next = stop + (crlf ? 2 : 1);
    } else if (*stop == '\t') {
    remark:
      next = remark_line_feed(stop + 1);
      if (!next) {
        // A longer remark: its line feed within the reader's chunk, in
        // the block. The lines after it are counted anew.
        next = chunk_line_feed(line, stop + 1, r.end);
        if (!next) {
          stopped = token_stop::plain;
          break;
        }
        all |= notes;
        line = next + 1;
        r.lines += static_cast<long>(given - budget) + 1;
        r.line = line;
        r.all = all;
        return token_stop::spent;
      }
      ++next;
    } else {
      stopped = (crlf ? *stop == '\n' : two_characters(stop) == cr_lf) ? token_stop::other_ending
                                                                       : token_stop::plain;
      break;
    }
    all |= notes;
    line = next;
  }
done:
  r.lines += static_cast<long>(given - budget);
  r.line = line;
  r.all = all;
  return stopped;
}

// Takes the run of lines ahead in the block of |c|'s reader that the check
// has nothing to say of, while token_line_reach characters of each are in
// the block. Returns true when it stopped for the block's end alone.
bool check_usual_lines(checker* c) {
  source_reader* const source = &c->work.reader;
  token_run r{};
  r.line = source->buffer + source->next;
  r.end = source->buffer + source->end;
  r.space = &c->space;
  r.amount = c->amount;
  bool crlf = false;
  bool near_end = true;
  while (static_cast<std::size_t>(r.end - r.line) >= token_line_reach) {
    const std::size_t budget = static_cast<std::size_t>(r.end - r.line) / token_line_reach;
    const token_stop stopped =
        crlf ? check_token_lines<true>(r, budget) : check_token_lines<false>(r, budget);
    if (stopped == token_stop::spent) continue;
    if (stopped == token_stop::other_ending) {
      crlf = !crlf;
      continue;
    }
    near_end = false;
    break;
  }
  if (r.lines > 0) {
    // The notes, as the rows of those lines or-ed would hold them.
    row_word rows = empty_row_word;
    for (int k = 0; k < note_count; ++k)
      if ((r.all & note_bit_of(k)) != 0) rows |= note_words.word[k];
    char characters[sizeof rows];
    std::memcpy(characters, &rows, sizeof rows);
    for (int k = 0; k < row_length; ++k)
      c->tally.seen[k] = static_cast<char>(c->tally.seen[k] | characters[k]);
    source->line_number += r.lines;
    source->column = 1;
  }
  source->next = static_cast<std::size_t>(r.line - source->buffer);
  if (r.transposed) {
    c->amount = r.amount;
    c->tally.transposed = true;
  }
  return near_end;
}

}  // namespace

void add_tally(check_tally* total, const check_tally& part, long first_line) {
  total->counts.errors += part.counts.errors;
  total->counts.warnings += part.counts.warnings;
  total->unreadable = total->unreadable || part.unreadable;
  if (total->first_error_line == 0 && part.first_error_line != 0)
    total->first_error_line = part.first_error_line + first_line - 1;
  total->range_errors += part.range_errors;
  total->transposed = total->transposed || part.transposed;
  if (part.lowest < total->lowest) total->lowest = part.lowest;
  if (part.highest > total->highest) total->highest = part.highest;
  for (int k = 0; k < row_length; ++k)
    total->seen[k] = static_cast<char>(total->seen[k] | part.seen[k]);
}

void check_summary(const check_tally& total, const char* name, const problem_sink& sink,
                   diagnostics* counts) {
  if (total.unreadable || total.transposed || total.range_errors == 0 ||
      total.range_errors != total.counts.errors)
    return;
  int lowest = total.lowest;
  int highest = total.highest;
  for (int k = 0; k < note_count; ++k)
    if (total.seen[k / 6] & note_bit[k]) {
      if (k < lowest) lowest = k;
      if (k > highest) highest = k;
    }
  int from = -max_transpose;
  int to = max_transpose;
  if (-lowest > from) from = -lowest;
  if (note_count - 1 - highest < to) to = note_count - 1 - highest;
  problem p;
  p.file = name;
  p.line = 2;
  p.kind = severity::note;
  p.code = "transpose-suggestion";
  if (from > to) {
    p.code = "range-too-wide";
    p.message = "the notes run from " + note_name_of(lowest) + " to " + note_name_of(highest) +
                ", more than the 30 notes from G-1 to C-4: no single TRANSPOSE brings them all in";
    report(counts, sink, p);
    return;
  }
  if (from == 0 && to == 0) return;
  const int best = from > 0 ? from : to < 0 ? to : (from == 0 ? 1 : -1);
  p.message = "a line TRANSPOSE," + std::to_string(best) +
              " after the header would bring every note within G-1 to C-4";
  if (from != to)
    p.message +=
        " (any amount from " + std::to_string(from) + " to " + std::to_string(to) + " does)";
  report(counts, sink, p);
}

namespace {

// check_stretch() once its reader, space->work.reader, has started: |peeked|
// holds the stretch's first |peeked_length| bytes (up to chunk_length + 1
// of them) when it starts with the header and they could be seen, else it is
// null; |unreadable| tells that looking at them spoiled the stream.
void check_started(const char* name, check_space* space, check_state* state, check_tally* tally,
                   const problem_sink& sink, bool last, bool fast, const char* peeked,
                   std::size_t peeked_length, bool unreadable) {
  check_phase phase = state->phase;
  checker ck{*space, space->work, name, *tally, state->amount, state->lone_cr, sink, 0, 1, {}};
  checker* const c = &ck;
  source_reader* const reader = &c->work.reader;
  if (unreadable) {
    tally->unreadable = true;
    say(c, "unreadable", 0, 0, severity::error, "cannot be read");
    state->phase = check_phase::done;
    return;
  }
  start_writing(&c->work.writer, nullptr);
  char line[line_size + 2] = {};
  const auto after_end = [&] {
    phase = check_after_end(c, line) || last ? check_phase::done : check_phase::after_end;
  };
  if (phase == check_phase::after_end) {
    after_end();
  } else {
    if (phase == check_phase::header) {
      getline(reader, line);
      if (reader->failed) {
        tally->unreadable = true;
        say(c, "unreadable", 0, 0, severity::error, "cannot be read");
        state->phase = check_phase::done;
        return;
      }
      c->source_line = 1;
      c->source = line;
      check_header(c, line, peeked, peeked_length);
      phase = check_phase::notes;
      if (is_end_line(line)) after_end();
    }
    if (phase == check_phase::notes) {
      if (!space->lookup_built) {
        build_note_lookup(&c->work.lookup, c->amount);
        build_token_tables(space);
        space->lookup_built = true;
        space->lookup_amount = c->amount;
      } else if (space->lookup_amount != c->amount) {
        serve_amount(space, c->amount);
      }
    }
    while (phase == check_phase::notes) {
      // The token loop, and the conversion's windows near the end of the block.
      if (fast && !c->end_pending && check_usual_lines(c) &&
          convert_usual_lines(reader, &c->work.writer, &c->work.lookup, nullptr, tally->seen)) {
        after_end();
        break;
      }
      const bool read = getline(reader, line);
      const bool end_mended = !read && last && !reader->failed && c->end_pending;
      if (c->end_pending) say_end_like(c, end_mended);
      if (reader->failed) {
        tally->unreadable = true;
        say(c, "unreadable", reader->info.line, 0, severity::error, "cannot be read from here on");
        phase = check_phase::done;
        break;
      }
      if (!read) {
        if (last) {
          // Named by the file's last line, as the conversion names it.
          say(c, "no-end", last_line(reader), 0, severity::error,
              c->lone_cr ? "no END line (the lone CR line ends hide it)"
                         : "no END line: the score must end with a line that reads END",
              0, c->lone_cr || end_mended ? std::vector<edit>() : replace(0, 0, 0, "END"));
          phase = check_phase::done;
        }
        break;
      }
      c->source_line = reader->info.line;
      c->source_column = reader->info.column;
      c->source = line;
      reading_warnings(c, reader->info, line);
      if (is_end_line(line))
        after_end();
      else if (is_transpose_line(line))
        check_transpose(c, line);
      else
        check_note_line(c, line);
    }
  }
  state->phase = phase;
  state->amount = static_cast<signed char>(c->amount);
  state->lone_cr = c->lone_cr;
}

}  // namespace

void check_stretch(std::FILE* stretch, const char* name, check_space* space, check_state* state,
                   check_tally* tally, const problem_sink& sink, bool last, bool fast) {
  if (state->phase == check_phase::done) return;
  // The header's line end is looked at in the bytes themselves: the reader
  // keeps nothing of a line past a tab.
  char peeked[chunk_length + 1];
  std::size_t peeked_length = 0;
  long start = -1;
  bool unreadable = false;
  if (state->phase == check_phase::header) {
    start = std::ftell(stretch);
    if (start >= 0) {
      peeked_length = std::fread(peeked, 1, sizeof peeked, stretch);
      unreadable = std::fseek(stretch, start, SEEK_SET) != 0;
    }
  }
  start_reading(&space->work.reader, stretch);
  check_started(name, space, state, tally, sink, last, fast, start >= 0 ? peeked : nullptr,
                peeked_length, unreadable);
}

void check_stretch_bytes(const char* bytes, std::size_t length, const char* name,
                         check_space* space, check_state* state, check_tally* tally,
                         const problem_sink& sink, bool last, bool fast) {
  if (state->phase == check_phase::done) return;
  start_reading_bytes(&space->work.reader, bytes, length);
  check_started(name, space, state, tally, sink, last, fast, bytes ? bytes : "",
                std::min(length, static_cast<std::size_t>(chunk_length + 1)), false);
}

namespace {

// The repeat warnings, found before the check, handed on in file order
// among the check's problems.
struct merged_repeats {
  problem_sink sink;
  diagnostics* counts;
  std::vector<problem> repeats;
  std::size_t next = 0;
};

void hand_on_repeats(merged_repeats* m, long line, long column) {
  for (; m->next < m->repeats.size(); ++m->next) {
    const problem& r = m->repeats[m->next];
    if (line != 0 && (r.line > line || (r.line == line && r.column > column))) break;
    report(m->counts, m->sink, r);
  }
}

void take_merged(void* context, const problem& p) {
  auto* m = static_cast<merged_repeats*>(context);
  if (p.line != 0) hand_on_repeats(m, p.line, p.column);
  if (m->sink.take) m->sink.take(m->sink.context, p);
}

}  // namespace

namespace {

// check_score() of the score that |score| or, without it, the |length|
// bytes at |bytes| hold.
check_result check_whole(std::FILE* score, const char* bytes, std::size_t length, const char* name,
                         const problem_sink& sink, bool fast, const strip_profile* profile) {
  const std::unique_ptr<check_space> space(new check_space);
  check_state state;
  check_tally tally;
  merged_repeats merged{sink, &tally.counts, {}};
  problem_sink taken = sink;
  if (profile) {
    merged.repeats = score ? find_repeats(score, name, *profile)
                           : find_repeats_bytes(bytes, length, name, *profile);
    taken = problem_sink{take_merged, &merged};
  }
  if (score)
    check_stretch(score, name, space.get(), &state, &tally, taken, true, fast);
  else
    check_stretch_bytes(bytes, length, name, space.get(), &state, &tally, taken, true, fast);
  check_summary(tally, name, taken, &tally.counts);
  hand_on_repeats(&merged, 0, 0);
  check_result result;
  result.counts = tally.counts;
  result.unreadable = tally.unreadable;
  result.first_error_line = tally.first_error_line;
  return result;
}

}  // namespace

check_result check_score(std::FILE* score, const char* name, const problem_sink& sink, bool fast,
                         const strip_profile* profile) {
  return check_whole(score, nullptr, 0, name, sink, fast, profile);
}

check_result check_score_bytes(const char* bytes, std::size_t length, const char* name,
                               const problem_sink& sink, bool fast, const strip_profile* profile) {
  return check_whole(nullptr, bytes, length, name, sink, fast, profile);
}
