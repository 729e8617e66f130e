/*
 * Makes edits line by line, joins the lines again and makes the whole-file fixes last. mend_text()
 * checks the text, gathers the fixes of its problems and applies them, then starts again on the
 * result, as one fix can bring another problem to light.
 */
#include "fixes.h"

#include <algorithm>

#include "check.h"

std::string apply_fixes(const std::string& text, const std::vector<edit>& fixes) {
  // The lines with their line ends, as the check counts them.
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  std::vector<edit> edits;
  bool add_end = false;
  bool lone_cr = false;
  for (const edit& e : fixes) {
    if (e.line == 0) {
      add_end = add_end || e.text == "END";
      lone_cr = lone_cr || e.text == "lone CR";
    } else if (e.line <= static_cast<long>(lines.size())) {
      edits.push_back(e);
    }
  }
  // From the end of each line back, so that each edit's columns still hold.
  std::sort(edits.begin(), edits.end(), [](const edit& a, const edit& b) {
    return a.line != b.line ? a.line < b.line : a.column > b.column;
  });
  long line = 0;
  long done_from = 0;  // the first column an edit of this line has touched
  for (const edit& e : edits) {
    std::string& l = lines[static_cast<std::size_t>(e.line - 1)];
    if (e.line != line) {
      line = e.line;
      // One more than the largest end column allowed, so that the first edit of a line is never
      // taken for an overlap: in a line of 4 bytes an edit may end at 5, and this is 6.
      done_from = static_cast<long>(l.size()) + 2;
    }
    const auto size = static_cast<long>(l.size());
    // After an edit that began at column 4, one from 3 to 5 overlaps it and is skipped, while one
    // from 3 to 4 only touches it and is made.
    if (e.column < 1 || e.end_column < e.column || e.end_column > size + 1 ||
        e.end_column > done_from)
      continue;
    l.replace(static_cast<std::size_t>(e.column - 1),
              static_cast<std::size_t>(e.end_column - e.column), e.text);
    done_from = e.column;
  }
  std::string out;
  for (const std::string& l : lines) out += l;
  // This waits until the edits are made: their lines are counted by LF, and a new LF would shift
  // the numbers of the lines after it.
  if (lone_cr) {
    std::string lf;
    for (std::size_t i = 0; i < out.size(); ++i)
      lf += out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n') ? '\n' : out[i];
    out = lf;
  }
  if (add_end) {
    // One CR LF anywhere makes the added line end in CR LF too. A last line without its end gets
    // one first, or END would run on from it.
    const bool crlf = out.find("\r\n") != std::string::npos;
    if (!out.empty() && out.back() != '\n') out += crlf ? "\r\n" : "\n";
    out += crlf ? "END\r\n" : "END\n";
  }
  return out;
}

namespace {

struct gathered_fixes {
  std::vector<edit> edits;
  long count = 0;
};

void gather_fixes(void* context, const problem& p) {
  auto* fixes = static_cast<gathered_fixes*>(context);
  fixes->edits.insert(fixes->edits.end(), p.fix.begin(), p.fix.end());
  // Counts problems, not edits: a fix of two edits adds one.
  if (!p.fix.empty()) ++fixes->count;
}

}  // namespace

void mend_text(std::string* text, const strip_profile& profile, long* made) {
  *made = 0;
  for (int round = 0; round < 16; ++round) {
    gathered_fixes fixes;
    check_score_bytes(text->data(), text->size(), "", problem_sink{gather_fixes, &fixes}, true,
                      &profile);
    const std::string next = apply_fixes(*text, fixes.edits);
    // Fixes that leave the text as it was end the rounds too, and aren't counted.
    if (fixes.edits.empty() || next == *text) break;
    *made += fixes.count;
    *text = next;
  }
}
