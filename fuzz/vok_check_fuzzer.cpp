// Fuzz target: arbitrary bytes as a score, through the conversion and through
// vok check. They must agree: no error exactly when the conversion succeeds,
// and the first error on the line where the conversion stopped. The check
// finds the very same problems in the bytes held in memory, and with its fast
// path off there, and the fixes it offers can always be made. Checked a line at a time, each line
// begun in the state the one before left, the score gives the same problems again, and so it does
// when it is typed in two steps into an editor's checked text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "checked_text.h"
#include "conversion.h"
#include "fixes.h"
#include "fuzz_files.h"
#include "strip_profile.h"

namespace {
const std::string score_name = fuzz_file("score.txt");

// Every problem as one line of text, its fix included.
void record(void* context, const problem& p) {
  std::string text = std::to_string(p.line) + ":" + std::to_string(p.column) + "-" +
                     std::to_string(p.end_column) + " " + severity_word(p.kind) + " " + p.message;
  for (const edit& e : p.fix)
    text += " [" + std::to_string(e.line) + ":" + std::to_string(e.column) + "-" +
            std::to_string(e.end_column) + " " + e.text + "]";
  static_cast<std::vector<std::string>*>(context)->push_back(text);
}

// The score checked in stretches of one line each.
std::vector<std::string> by_lines(const std::string& text) {
  std::vector<std::string> found;
  static check_space space;
  check_state state;
  check_tally total;
  std::size_t start = 0;
  long first_line = 1;
  do {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
    std::vector<problem> problems;
    check_tally tally;
    check_stretch_bytes(text.data() + start, end - start, "score.txt", &space, &state, &tally,
                        problem_sink{[](void* context, const problem& p) {
                                       static_cast<std::vector<problem>*>(context)->push_back(p);
                                     },
                                     &problems},
                        end == text.size());
    for (problem& p : problems) {
      if (p.line != 0) p.line += first_line - 1;
      for (edit& e : p.fix)
        if (e.line != 0) e.line += first_line - 1;
      record(&found, p);
    }
    add_tally(&total, tally, first_line);
    ++first_line;
    start = end;
  } while (start < text.size());
  diagnostics counts;
  check_summary(total, "score.txt", problem_sink{record, &found}, &counts);
  return found;
}

// The score typed into a checked text: all but a piece of it, then the piece.
std::vector<std::string> typed(const std::string& text) {
  const std::size_t from = text.size() / 3;
  const std::size_t to = text.size() - text.size() / 4;
  checked_text t;
  set_text(&t, text.substr(0, from) + text.substr(to));
  replace_text(&t, from, from, text.substr(from, to - from));
  std::vector<problem> problems;
  text_problems(t, static_cast<std::size_t>(-1), &problems);
  std::vector<std::string> found;
  for (problem& p : problems) {
    p.file = "score.txt";
    record(&found, p);
  }
  return found;
}

void gather(void* context, const problem& p) {
  auto* all = static_cast<std::vector<edit>*>(context);
  all->insert(all->end(), p.fix.begin(), p.fix.end());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_fuzz_file(score_name, data, size);
  static conversion c;
  std::FILE* score = std::fopen(score_name.c_str(), "r");
  if (!score) std::abort();
  const bool converted = convert(&c, score, nullptr);
  std::rewind(score);
  std::vector<std::string> fast;
  std::vector<std::string> slow;
  // With the comb's limit on the usual strip, as vok check has it.
  static const strip_profile usual;
  const check_result checked =
      check_score(score, "score.txt", problem_sink{record, &fast}, true, &usual);
  std::fclose(score);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> in_place;
  check_score_bytes(text.data(), size, "score.txt", problem_sink{record, &in_place}, true, &usual);
  if (in_place != fast) {
    std::fprintf(stderr, "the check says other things of the bytes in memory\n");
    std::abort();
  }
  check_score_bytes(text.data(), size, "score.txt", problem_sink{record, &slow}, false, &usual);
  if (fast != slow) {
    std::fprintf(stderr, "the check says other things with its fast path off\n");
    std::abort();
  }
  if (by_lines(text) != fast) {
    std::fprintf(stderr, "the check says other things a line at a time\n");
    std::abort();
  }
  if (typed(text) != fast) {
    std::fprintf(stderr, "the check says other things of a text typed in two steps\n");
    std::abort();
  }
  std::vector<edit> fixes;
  check_score_bytes(text.data(), size, "score.txt", problem_sink{gather, &fixes}, true, &usual);
  apply_fixes(text, fixes);
  if (converted != (checked.counts.errors == 0)) {
    std::fprintf(stderr, "the conversion %s, the check finds %ld errors\n",
                 converted ? "succeeds" : "fails", checked.counts.errors);
    std::abort();
  }
  if (!converted && checked.first_error_line != c.problem.line) {
    std::fprintf(stderr, "the conversion stops on line %ld, the check's first error is on %ld\n",
                 c.problem.line, checked.first_error_line);
    std::abort();
  }
  return 0;
}
