#include "checked_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "repeat_check.h"

namespace {

// The check's working memory, one for all texts: a text holds its bytes, its
// blocks and its problems, not a quarter of a megabyte of tables.
check_space& shared_space() {
  static check_space space;
  return space;
}

void keep(void* context, const problem& p) {
  static_cast<std::vector<problem>*>(context)->push_back(p);
}

// Checks the block |b|, |end| its end in the text, from the state it holds.
// Returns the state after it.
check_state check_block(checked_text* t, checked_block* b, std::size_t end) {
  b->tally = check_tally();
  b->problems.clear();
  check_state state = b->state;
  ++t->blocks_checked;
  check_stretch_bytes(t->text.data() + b->start, end - b->start, "", &shared_space(), &state,
                      &b->tally, problem_sink{keep, &b->problems}, end == t->text.size());
  return state;
}

// The offset after |lines| line feeds from |from|, or the text's size; the
// line feeds passed are counted in |*passed|.
std::size_t after_lines(const std::string& text, std::size_t from, long lines, long* passed) {
  *passed = 0;
  while (*passed < lines && from < text.size()) {
    const std::size_t feed = text.find('\n', from);
    if (feed == std::string::npos) return text.size();
    from = feed + 1;
    ++*passed;
  }
  return from;
}

long feeds_in(const std::string& text, std::size_t from, std::size_t to) {
  return static_cast<long>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                      text.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
}

// Adds the block |next|, which starts where |b| ends, to |b|.
void take_in(checked_block* b, const checked_block& next) {
  const long moved = next.first_line - b->first_line;
  add_tally(&b->tally, next.tally, moved + 1);
  for (const problem& found : next.problems) {
    b->problems.push_back(found);
    problem& p = b->problems.back();
    if (p.line != 0) p.line += moved;
    for (edit& e : p.fix)
      if (e.line != 0) e.line += moved;
  }
}

// Checks |t| again from its block |i| on, where the text from that block's
// start has changed; |old| holds the blocks that stood after the change, each
// moved to where it now starts, and |changed_end| is where the change ends
// in the new text. A block of |old| is kept once a block checked anew ends
// where it starts, in the state it starts in.
void check_from(checked_text* t, std::size_t i, std::vector<checked_block> old,
                std::size_t changed_end) {
  std::size_t next_old = 0;  // the first old block not yet passed
  checked_block b = std::move(t->blocks[i]);
  t->blocks.resize(i);
  for (;;) {
    // Where the block ends: after block_lines lines, or at a kept block's
    // start before that, if it is the start of a line.
    long lines = 0;
    std::size_t end = after_lines(t->text, b.start, block_lines, &lines);
    while (next_old < old.size() && old[next_old].start <= b.start) ++next_old;
    for (std::size_t k = next_old; k < old.size() && old[k].start < end; ++k)
      if (old[k].start >= changed_end && t->text[old[k].start - 1] == '\n') {
        end = old[k].start;
        lines = feeds_in(t->text, b.start, end);
        break;
      }
    const check_state after = check_block(t, &b, end);
    const long first_line = b.first_line;
    t->blocks.push_back(std::move(b));
    if (end >= t->text.size()) return;
    while (next_old < old.size() && old[next_old].start < end) ++next_old;
    if (next_old < old.size() && old[next_old].start == end && end >= changed_end &&
        old[next_old].state == after) {
      std::size_t k = next_old;
      // A short block, cut at the kept one's start, takes that one in while
      // both make at most two blocks' lines, so that edits in one place do
      // not leave ever more blocks behind.
      const long kept_lines = k + 1 < old.size() ? old[k + 1].first_line - old[k].first_line
                                                 : feeds_in(t->text, old[k].start, t->text.size());
      if (lines < block_lines / 2 && lines + kept_lines <= 2 * block_lines)
        take_in(&t->blocks.back(), old[k++]);
      for (; k < old.size(); ++k) t->blocks.push_back(std::move(old[k]));
      return;
    }
    b = checked_block();
    b.start = end;
    b.first_line = first_line + lines;
    b.state = after;
  }
}

// The lone CRs among the bytes from |from| up to |to| of |text|.
long lone_crs_in(const std::string& text, std::size_t from, std::size_t to) {
  long found = 0;
  for (std::size_t k = from; k < to && k < text.size(); ++k)
    if (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')) ++found;
  return found;
}

// Finds the comb's repeats of the whole text again, where |t| has a profile.
void find_text_repeats(checked_text* t) {
  t->repeats.clear();
  if (!t->profile) return;
  t->repeats = find_repeats_bytes(t->text.data(), t->text.size(), "", *t->profile);
}

}  // namespace

void set_text(checked_text* t, std::string text) {
  t->text = std::move(text);
  t->lone_crs = lone_crs_in(t->text, 0, t->text.size());
  t->blocks.assign(1, checked_block());
  t->blocks_checked = 0;
  check_from(t, 0, {}, 0);
  find_text_repeats(t);
}

void replace_text(checked_text* t, std::size_t from, std::size_t to, const std::string& with) {
  if (t->blocks.empty()) {
    std::string text = t->text;
    text.replace(from, to - from, with);
    set_text(t, std::move(text));
    return;
  }
  t->blocks_checked = 0;
  // The block the change starts in, and the blocks after it, moved.
  const auto after =
      std::upper_bound(t->blocks.begin(), t->blocks.end(), from,
                       [](std::size_t offset, const checked_block& b) { return offset < b.start; });
  const auto i = static_cast<std::size_t>(after - t->blocks.begin()) - 1;
  std::vector<checked_block> old(
      std::make_move_iterator(t->blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1),
      std::make_move_iterator(t->blocks.end()));
  t->blocks.resize(i + 1);
  const long removed_lines = feeds_in(t->text, from, to);
  // Only the CRs of the change and the one before it can become or stop being lone.
  const std::size_t before = from > 0 ? from - 1 : 0;
  t->lone_crs -= lone_crs_in(t->text, before, to + 1);
  t->text.replace(from, to - from, with);
  t->lone_crs += lone_crs_in(t->text, before, from + with.size() + 1);
  const long lines = feeds_in(t->text, from, from + with.size()) - removed_lines;
  std::vector<checked_block> kept;
  for (checked_block& b : old)
    if (b.start >= to) {
      b.start = b.start - to + from + with.size();
      b.first_line += lines;
      kept.push_back(std::move(b));
    }
  check_from(t, i, std::move(kept), from + with.size());
  find_text_repeats(t);
}

std::size_t line_offset(const checked_text& t, long line) {
  if (t.blocks.empty()) return line <= 1 ? 0 : t.text.size();
  const auto after =
      std::upper_bound(t.blocks.begin(), t.blocks.end(), line,
                       [](long l, const checked_block& b) { return l < b.first_line; });
  const checked_block& b = after == t.blocks.begin() ? t.blocks.front() : *(after - 1);
  long passed = 0;
  const std::size_t at = after_lines(t.text, b.start, std::max(0L, line - b.first_line), &passed);
  return passed == std::max(0L, line - b.first_line) ? at : t.text.size();
}

long line_count(const checked_text& t) {
  if (t.blocks.empty()) return 1 + feeds_in(t.text, 0, t.text.size());
  return t.blocks.back().first_line + feeds_in(t.text, t.blocks.back().start, t.text.size());
}

namespace {

// Problems in the order check_score() gives them, up to a limit, with the
// repeat warnings handed on among them: each before the first problem that
// stands after it in the text.
struct merging_out {
  const std::vector<problem>& repeats;
  std::size_t limit;
  std::vector<problem>* out;
  std::size_t next = 0;
};

void hand_on(merging_out* m, const problem* before) {
  for (; m->next < m->repeats.size(); ++m->next) {
    const problem& r = m->repeats[m->next];
    if (before && (r.line > before->line || (r.line == before->line && r.column > before->column)))
      break;
    if (m->out->size() < m->limit) m->out->push_back(r);
  }
}

void put(merging_out* m, const problem& p) {
  if (p.line != 0) hand_on(m, &p);
  if (m->out->size() < m->limit) m->out->push_back(p);
}

}  // namespace

long text_problems(const checked_text& t, std::size_t limit, std::vector<problem>* out) {
  long all = static_cast<long>(t.repeats.size());
  merging_out m{t.repeats, limit, out};
  check_tally total;
  for (const checked_block& b : t.blocks) {
    add_tally(&total, b.tally, b.first_line);
    all += static_cast<long>(b.problems.size());
    for (const problem& found : b.problems) {
      if (out->size() >= limit) break;
      problem p = found;
      if (p.line != 0) p.line += b.first_line - 1;
      for (edit& e : p.fix)
        if (e.line != 0) e.line += b.first_line - 1;
      put(&m, p);
    }
  }
  std::vector<problem> note;
  diagnostics counts;
  check_summary(total, "", problem_sink{keep, &note}, &counts);
  for (const problem& p : note) put(&m, p);
  hand_on(&m, nullptr);
  return all + static_cast<long>(note.size());
}
