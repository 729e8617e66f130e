#include "vok_compiler.h"

#include <cstring>
#include <memory>

#include "platform_files.h"

namespace {

const char banner[] = "vok_compiler version 1.1, Copyright (C) 2026 the vok_compiler developers\n";
const char hit_cr[] = "Hit CR to exit\n";
const char complete[] = "Complete. Hit CR to exit.\n";

// Ends a run that failed after its message: "Hit CR to exit", then the wait.
int finish_failed(int status) {
  std::fputs(hit_cr, stderr);
  wait_for_enter();
  return status;
}

}  // namespace

int parse_parameters(int argc, char** argv, char* source_name) {
  if (argc != 2) {
    std::fputs("Error: No filename supplied.\n", stderr);
    return finish_failed(-1);
  }
  const std::size_t length = std::strlen(argv[1]);
  if (length > static_cast<std::size_t>(max_name_length)) {
    std::fprintf(stderr, "Error: Filename length cannot exceed %d characters\n", max_name_length);
    return finish_failed(-2);
  }
  std::memcpy(source_name, argv[1], length + 1);
  return 0;
}

void print_problem(const conversion_problem* problem, const char* source_name,
                   const char* roll_name) {
  switch (problem->kind) {
    case problem_kind::none:
      break;
    case problem_kind::cannot_read:
      std::fprintf(stderr, "Cannot read %s\n", source_name);
      break;
    case problem_kind::cannot_write:
      std::fprintf(stderr, "Cannot write to %s\n", roll_name);
      break;
    case problem_kind::no_end:
      std::fprintf(stderr, "No END line in %s\n", source_name);
      break;
    case problem_kind::bad_transpose:
      std::fprintf(stderr, "Invalid transpose (%d)\n", problem->amount);
      break;
    case problem_kind::unknown_token: {
      // "%c%c%c Not known", with the characters of the token as they stand
      // when applied (any NUL that transposing put in left out), then the
      // token's text in the source when that differs.
      const std::size_t length = std::strlen(problem->written);
      char shown[token_length + 1];
      std::size_t n = 0;
      for (std::size_t i = 0; i < length; ++i)
        if (problem->token[i] != '\0') shown[n++] = problem->token[i];
      shown[n] = '\0';
      std::fprintf(stderr, "%s Not known\n", shown);
      if (n != length || std::memcmp(problem->token, problem->written, length) != 0)
        std::fprintf(stderr, "- originally %s in source file\n", problem->written);
      break;
    }
  }
}

void wait_for_enter() {
  // Everything printed is out before the wait, also where a C library buffers
  // standard error written to a file or a pipe (as Windows' does).
  std::fflush(stdout);
  std::fflush(stderr);
  int c;
  do c = std::getchar();
  while (c != '\n' && c != EOF);
}

int run_vok_compiler(int argc, char** argv) {
  use_utf8_console();
  std::fputs(banner, stdout);
  std::fflush(stdout);  // before any message on standard error, wherever both go
  char source_name[source_name_size];
  const int parameters = parse_parameters(argc, argv, source_name);
  if (parameters != 0) return parameters;
  char roll_name[roll_name_size];
  construct_output_filename(source_name, roll_name);

  std::FILE* source = open_file(source_name, "r");
  if (source && is_directory(source)) {
    std::fclose(source);
    source = nullptr;
  }
  if (!source) {
    std::fprintf(stderr, "File %s does not exist\n", source_name);
    return finish_failed(status_failure);
  }
  if (same_file(source, source_name, roll_name)) {
    std::fprintf(stderr, "Cannot write to %s: it is the source file\n", roll_name);
    std::fclose(source);
    return finish_failed(status_failure);
  }
  std::FILE* roll = open_file(roll_name, "w");
  if (!roll) {
    std::fprintf(stderr, "Cannot write to %s\n", roll_name);
    std::fclose(source);
    return finish_failed(status_failure);
  }

  const std::unique_ptr<conversion> c(new conversion);
  bool converted = convert(c.get(), source, roll);
  std::fclose(source);
  if (std::fclose(roll) != 0 && converted) {
    converted = false;
    c->problem.kind = problem_kind::cannot_write;
  }
  if (!converted) {
    print_problem(&c->problem, source_name, roll_name);
    return finish_failed(status_failure);
  }

  std::fputs(complete, stdout);
  // A console that could not be written to is a failed run as well; the roll
  // file is complete all the same.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("Cannot write to standard output\n", stderr);
    return finish_failed(status_failure);
  }
  wait_for_enter();
  return status_success;
}
