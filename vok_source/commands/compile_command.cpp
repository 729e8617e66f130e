#include "compile_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "check.h"
#include "conversion.h"
#include "exit_status.h"
#include "file_kind.h"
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

bool holds_roll(const char* head, std::size_t size) {
  return kind_of_file(head, size, std::string()) == file_kind::roll;
}
const own_kind roll_kind = {"a roll file", holds_roll};

// The name of the roll file of |score|: -o, or the name vok_compiler gives
// it ("-" for standard input); empty for a name too long to be a score's.
std::string roll_name_of(const std::string& score, const compile_options& options) {
  if (score.size() > static_cast<std::size_t>(max_name_length)) return std::string();
  if (!options.output.empty()) return options.output;
  if (score == "-") return score;
  char derived[roll_name_size];
  construct_output_filename(score.c_str(), derived);
  return derived;
}

// False, having said why, when a roll file of the run would be written onto
// one of the scores it reads, by its name or as the same file by another.
bool rolls_onto_no_score(const std::vector<std::string>& scores, const compile_options& options) {
  std::vector<std::pair<std::string, std::size_t>> read;  // each score's key and place
  for (std::size_t i = 0; i < scores.size(); ++i) {
    const std::string key = file_key(scores[i].c_str());
    if (!key.empty()) read.emplace_back(key, i);
  }
  std::sort(read.begin(), read.end());
  bool clear = true;
  for (std::size_t j = 0; j < scores.size(); ++j) {
    const std::string roll = roll_name_of(scores[j], options);
    if (roll.empty() || roll == "-") continue;
    const std::string key = file_key(roll.c_str());
    const auto found =
        std::lower_bound(read.begin(), read.end(), std::make_pair(key, std::size_t{0}));
    if (key.empty() || found == read.end() || found->first != key) continue;
    clear = false;
    if (found->second == j)
      std::fprintf(stderr, "vok: %s: it is the file being read, and is never written onto\n",
                   shown(roll).c_str());
    else
      std::fprintf(stderr,
                   "vok: %s: it is the roll file of %s, and also a score this run reads: it is "
                   "never written onto\n",
                   shown(roll).c_str(), shown(scores[j]).c_str());
  }
  if (!clear && scores.size() > 1)
    std::fprintf(stderr, "vok: compile: no roll file is written, of any score\n");
  return clear;
}

int compile_one(conversion* c, const std::string& score, const compile_options& options) {
  const std::string roll_name = roll_name_of(score, options);
  if (roll_name.empty()) {
    std::fprintf(stderr, "vok: %s: a score's name has at most %d bytes\n", shown(score).c_str(),
                 max_name_length);
    return exit_problem;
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
  if (!open_output(&out, roll_name, options.force, &source, &why, false, &roll_kind)) {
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
  if (!rolls_onto_no_score(scores, options)) return exit_problem;
  const std::unique_ptr<conversion> c(new conversion);
  int status = exit_ok;
  for (const std::string& score : scores)
    status = worse(status, compile_one(c.get(), score, options));
  return status;
}
