// Fuzz target: converts arbitrary bytes as a source file, through the same
// driver code the program runs (line reader, body loop, TRANSPOSE lines,
// transposition and row encoding), into a roll file on disk, and compares the
// outcome, the roll file's bytes and the message on standard error with what
// the plain converter of the tests makes of the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "reference_converter.h"
#include "vok_compiler.h"

namespace {

std::string temporary_name(const char* what) {
  return "/tmp/vok_fuzz_" + std::to_string(getpid()) + "_" + what;
}

const std::string source_name = temporary_name("source.txt");
const std::string roll_name = temporary_name("source.vok");
const std::string message_name = temporary_name("stderr");

[[noreturn]] void differs(const char* what, const std::string& got, const std::string& expected) {
  std::fprintf(stderr, "%s differs:\n  got      \"%s\"\n  expected \"%s\"\n", what, got.c_str(),
               expected.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string score(reinterpret_cast<const char*>(data), size);
  std::FILE* out = std::fopen(source_name.c_str(), "wb");
  if (!out) std::abort();
  if (std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) std::abort();

  std::FILE* source = std::fopen(source_name.c_str(), "r");
  std::FILE* roll = std::fopen(roll_name.c_str(), "w");
  if (!source || !roll) std::abort();
  static conversion c;
  const int status = convert(&c, source, roll) ? status_success : status_failure;
  // The conversion's message goes to a file for the comparison.
  std::fflush(stderr);
  const int saved_stderr = dup(2);
  const int messages = open(message_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (saved_stderr < 0 || messages < 0 || dup2(messages, 2) < 0) std::abort();
  print_problem(&c.problem, source_name.c_str(), roll_name.c_str());
  std::fflush(stderr);
  if (dup2(saved_stderr, 2) < 0) std::abort();
  close(messages);
  close(saved_stderr);
  std::fclose(source);
  if (std::fclose(roll) != 0) std::abort();

  const reference_result expected = reference_convert(score, source_name);
  if (status != (expected.converted ? status_success : status_failure))
    differs("status", std::to_string(status), expected.converted ? "success" : "failure");
  const std::string got_roll = read_fuzz_file(roll_name);
  if (got_roll != expected.roll) differs("roll file", got_roll, expected.roll);
  const std::string got_message = read_fuzz_file(message_name);
  if (got_message != expected.message) differs("message", got_message, expected.message);
  return 0;
}
