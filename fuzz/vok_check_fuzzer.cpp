// Fuzz target: arbitrary bytes as a score, through the conversion and through
// vok check. They must agree: no error exactly when the conversion succeeds,
// and the first error on the line where the conversion stopped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "check.h"
#include "fuzz_files.h"
#include "vok_compiler.h"

namespace {
const std::string score_name = fuzz_file("score.txt");
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_fuzz_file(score_name, data, size);
  static conversion c;
  std::FILE* score = std::fopen(score_name.c_str(), "r");
  if (!score) std::abort();
  const bool converted = convert(&c, score, nullptr);
  std::rewind(score);
  check_result checked;
  {
    const quiet_stderr quiet;
    checked = check_score(score, "score.txt");
  }
  std::fclose(score);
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
