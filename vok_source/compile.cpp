#include "compile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "check.h"
#include "exit_status.h"
#include "input_file.h"
#include "output_file.h"
#include "platform_files.h"
#include "vok_compiler.h"

namespace {

// The messages for a score that did not convert: those of vok check, or the
// conversion's own where the check has nothing to say (a write that failed).
int explain(std::FILE* source, const char* name, const conversion_problem& problem,
            const std::string& roll_name) {
  if (problem.kind == problem_kind::cannot_write) {
    std::fprintf(stderr, "vok: %s: cannot be written\n", roll_name.c_str());
    return exit_problem;
  }
  std::rewind(source);
  const check_result checked = check_score(source, name);
  if (checked.counts.errors == 0) {
    std::fprintf(stderr, "%s: error: ", name);
    print_problem(&problem, name, roll_name.c_str());
  }
  return checked.unreadable || problem.kind == problem_kind::cannot_read ? exit_usage
                                                                         : exit_problem;
}

int compile_one(conversion* c, const std::string& score, const compile_options& options) {
  const char* const name = score.c_str();
  if (score.size() > static_cast<std::size_t>(max_name_length)) {
    std::fprintf(stderr, "vok: %s: a score's name has at most %d bytes\n", name, max_name_length);
    return exit_usage;
  }
  std::string roll_name = options.output;
  if (roll_name.empty()) {
    char derived[roll_name_size];
    construct_output_filename(name, derived);
    roll_name = derived;
  }
  std::FILE* source = open_input(name, "r", "score");
  if (!source) return exit_usage;
  if (roll_name != "-" && same_file(source, name, roll_name.c_str())) {
    std::fprintf(stderr, "vok: %s: the roll file would be the score itself\n", roll_name.c_str());
    std::fclose(source);
    return exit_problem;
  }
  int status = exit_ok;
  if (roll_name == "-") {
    // Nothing goes out unless the whole score converts.
    const check_result checked = check_score(source, name);
    if (checked.counts.errors > 0) {
      std::fclose(source);
      return checked.unreadable ? exit_usage : exit_problem;
    }
    std::rewind(source);
    std::fflush(stdout);
    if (!convert(c, source, stdout)) status = explain(source, name, c->problem, "-");
    std::fclose(source);
    return status;
  }
  output_file out;
  std::string why;
  if (!open_output(&out, roll_name, true, &why)) {
    std::fprintf(stderr, "vok: %s: %s\n", roll_name.c_str(), why.c_str());
    std::fclose(source);
    return exit_problem;
  }
  if (!convert(c, source, out.file)) {
    abandon_output(&out);
    status = explain(source, name, c->problem, roll_name);
  } else if (!commit_output(&out, &why)) {
    std::fprintf(stderr, "vok: %s: %s\n", roll_name.c_str(), why.c_str());
    status = exit_problem;
  } else if (!options.quiet) {
    std::fprintf(stderr, "vok: wrote %s\n", roll_name.c_str());
  }
  std::fclose(source);
  return status;
}

}  // namespace

int compile_scores(const std::vector<std::string>& scores, const compile_options& options) {
  const std::unique_ptr<conversion> c(new conversion);
  int status = exit_ok;
  for (const std::string& score : scores)
    status = worse(status, compile_one(c.get(), score, options));
  return status;
}
