// Fuzz target: arbitrary bytes as a score, through the conversion and through
// vok check. They must agree: no error exactly when the conversion succeeds,
// and the first error on the line where the conversion stopped. The check
// finds the very same problems with its fast path off, and the fixes it
// offers can always be made.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "conversion.h"
#include "fixes.h"
#include "fuzz_files.h"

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
  const check_result checked = check_score(score, "score.txt", problem_sink{record, &fast});
  std::rewind(score);
  check_score(score, "score.txt", problem_sink{record, &slow}, false);
  std::fclose(score);
  if (fast != slow) {
    std::fprintf(stderr, "the check says other things with its fast path off\n");
    std::abort();
  }
  std::vector<edit> fixes;
  score = std::fopen(score_name.c_str(), "r");
  if (!score) std::abort();
  check_score(score, "score.txt", problem_sink{gather, &fixes});
  std::fclose(score);
  apply_fixes(std::string(reinterpret_cast<const char*>(data), size), fixes);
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
