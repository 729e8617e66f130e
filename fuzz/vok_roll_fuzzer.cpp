// Fuzz target: arbitrary bytes as a roll file, read by the roll reader. What
// it accepts without an error must be exactly what vok_compiler writes: the
// score that vok score makes of it converts back into the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "conversion.h"
#include "decompile.h"
#include "fuzz_files.h"
#include "roll_reader.h"
#include "score_command.h"

namespace {
const std::string roll_name = fuzz_file("roll.vok");
const std::string score_name = fuzz_file("roll_score.txt");
const std::string again_name = fuzz_file("roll_again.vok");

std::string without_cr_lf(std::string bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_fuzz_file(roll_name, data, size);
  std::FILE* roll = std::fopen(roll_name.c_str(), "r");
  if (!roll) std::abort();
  roll_summary summary;
  {
    const quiet_stderr quiet;
    summary = summarize_roll(roll, roll_name.c_str(), count_only);
  }
  std::fclose(roll);
  if (summary.errors > 0) return 0;
  if (!summary.complete) std::abort();  // an unfinished roll is always an error
  int decompiled;
  {
    const quiet_stderr quiet;
    decompiled = decompile_roll(roll_name, score_name, true, true);
  }
  if (decompiled != 0) {
    std::fprintf(stderr, "vok score refuses a roll that reads without an error\n");
    std::abort();
  }
  static conversion c;
  std::FILE* score = std::fopen(score_name.c_str(), "r");
  std::FILE* again = std::fopen(again_name.c_str(), "w");
  if (!score || !again) std::abort();
  const bool converted = convert(&c, score, again);
  std::fclose(score);
  if (std::fclose(again) != 0 || !converted) std::abort();
  const std::string original =
      without_cr_lf(std::string(reinterpret_cast<const char*>(data), size));
  if (read_fuzz_file(again_name) != original) {
    std::fprintf(stderr, "the roll read back differs from the one accepted\n");
    std::abort();
  }
  return 0;
}
