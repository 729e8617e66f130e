/*
 * Turns scores into rolls one after another and returns the worst status. Each score has its roll
 * name settled and its input opened, then is converted straight into the output file, which
 * finish_output() or abandon_output() ends. For a file, the check runs only after a conversion has
 * failed, to print the messages; for standard output it runs first, because bytes sent there
 * cannot be taken back. A second pass over a score rewinds the input, so the source stays open
 * until the last pass is done.
 */
#include "compile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "check.h"
#include "conversion.h"
#include "exit_status.h"
#include "input_file.h"
#include "output_file.h"
#include "platform_files.h"
#include "problem_output.h"
#include "shown_text.h"

namespace {

// The messages for a score that did not convert: those of vok check, or the
// conversion's own where the check has nothing to say (a write that failed).
int explain(const input_file& source, const conversion_problem& problem,
            const std::string& roll_name) {
  if (problem.kind == problem_kind::cannot_write) {
    std::fprintf(stderr, "vok: %s: cannot be written\n", shown(roll_name).c_str());
    return exit_problem;
  }
  std::rewind(source.file);
  const check_result checked = check_score(source.file, source.shown.c_str(), plain_sink());
  if (checked.counts.errors == 0)  // the check and the conversion always agree; should they not:
    std::fprintf(stderr, "%s:%ld: error: the conversion stops here\n", source.shown.c_str(),
                 problem.line);
  return exit_problem;
}

int compile_one(conversion* c, const std::string& score, const compile_options& options) {
  // Bounds the name before a roll name is derived from it into a buffer of fixed size.
  if (score.size() > static_cast<std::size_t>(max_name_length)) {
    std::fprintf(stderr, "vok: %s: a score's name has at most %d bytes\n", shown(score).c_str(),
                 max_name_length);
    return exit_problem;
  }
  std::string roll_name = options.output;
  // A name given with -o wins; without one, the score "-" goes to standard output instead of
  // having a name derived.
  if (roll_name.empty() && score == "-") roll_name = "-";
  if (roll_name.empty()) {
    char derived[roll_name_size];
    construct_output_filename(score.c_str(), derived);
    roll_name = derived;
  }
  input_file source;
  if (!open_input(&source, score, "r", "score")) return exit_problem;
  if (roll_name == "-") {
    // Nothing goes out unless the whole score converts.
    const check_result checked = check_score(source.file, source.shown.c_str(), plain_sink());
    int status = checked.counts.errors > 0 ? exit_problem : exit_ok;
    if (status == exit_ok) {
      std::rewind(source.file);
      std::fflush(stdout);
      if (!convert(c, source.file, stdout)) status = explain(source, c->problem, "-");
    }
    close_input(&source);
    return status;
  }
  output_file out;
  std::string why;
  // Comes after the input has opened, so a score that cannot be opened leaves an existing roll
  // file alone.
  if (!open_output(&out, roll_name, true, &source, &why)) {
    close_input(&source);
    return refuse_output(roll_name, why);
  }
  int status;
  if (!convert(c, source.file, out.file)) {
    abandon_output(&out);
    status = explain(source, c->problem, roll_name);
  } else {
    status = finish_output(&out, options.quiet);
  }
  close_input(&source);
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
