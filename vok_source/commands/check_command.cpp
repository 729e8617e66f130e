#include "check_command.h"

#include <cstdio>
#include <string>

#include "check.h"
#include "exit_status.h"
#include "fixes.h"
#include "input_file.h"
#include "output_file.h"

namespace {

// The fixes that problems carry: their edits, and how many problems have one.
// The score's bytes, read whole, with every fix made (mend_text); false
// when it cannot be read.
bool mended(std::FILE* score, const strip_profile& profile, std::string* text, long* made) {
  char block[65536];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, score)) > 0) text->append(block, n);
  if (std::ferror(score)) return false;
  mend_text(text, profile, made);
  return true;
}

// vok check --fix on one score: the score replaced by the mended one, then
// checked again.
int fix_one(const std::string& name, const problem_sink& sink, bool werror,
            const strip_profile& profile) {
  if (name == "-") {
    std::fprintf(stderr, "vok: check: --fix mends score files, not standard input\n");
    return exit_usage;
  }
  input_file score;
  if (!open_input(&score, name, "rb", "score")) return exit_problem;
  std::string text;
  long made = 0;
  const bool read = mended(score.file, profile, &text, &made);
  close_input(&score);
  if (!read) {
    std::fprintf(stderr, "vok: %s: cannot be read\n", score.shown.c_str());
    return exit_problem;
  }
  if (made > 0) {
    // The one command that replaces the file it read: only once it has read
    // it whole, and atomically.
    output_file out;
    std::string why;
    if (!open_output(&out, name, true, nullptr, &why, true)) return refuse_output(name, why);
    std::fwrite(text.data(), 1, text.size(), out.file);
    const int status = finish_output(&out, true);
    if (status != exit_ok) return status;
    std::fprintf(stderr, "vok: %s: %ld fix%s made\n", score.shown.c_str(), made,
                 made == 1 ? "" : "es");
  }
  input_file again;
  if (!open_input(&again, name, "r", "score")) return exit_problem;
  const check_result result = check_score(again.file, again.shown.c_str(), sink, true, &profile);
  close_input(&again);
  return result.counts.errors > 0 || (werror && result.counts.warnings > 0) ? exit_problem
                                                                            : exit_ok;
}

}  // namespace

int check_scores(const std::vector<std::string>& files, const problem_sink& sink,
                 const check_command_options& options) {
  int status = exit_ok;
  for (const std::string& name : files) {
    if (options.fix) {
      status = worse(status, fix_one(name, sink, options.werror, options.profile));
      continue;
    }
    input_file score;
    if (!open_input(&score, name, "r", "score")) {
      status = worse(status, exit_problem);
      continue;
    }
    const check_result result =
        check_score(score.file, score.shown.c_str(), sink, !options.slow, &options.profile);
    close_input(&score);
    if (result.unreadable || result.counts.errors > 0 ||
        (options.werror && result.counts.warnings > 0))
      status = worse(status, exit_problem);
  }
  return status;
}
