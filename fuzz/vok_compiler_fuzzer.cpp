// Fuzz target: converts arbitrary bytes as a source file, through the same
// driver code the program runs (line reader, body loop, TRANSPOSE lines,
// transposition and row encoding), into a roll file on disk, then checks the
// roll file's shape: the tag line, rows of five characters from "@" to 0x7F,
// and an "END" line exactly when the conversion succeeded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "roll_output.h"
#include "vok_compiler.h"

namespace {

std::string temporary_name(const char* what) {
  return "/tmp/vok_fuzz_" + std::to_string(getpid()) + "_" + what;
}

const std::string source_name = temporary_name("source.txt");
const std::string roll_name = temporary_name("source.vok");

[[noreturn]] void broken(const char* what, const std::string& line) {
  std::fprintf(stderr, "roll file broken: %s: \"%s\"\n", what, line.c_str());
  std::abort();
}

// Reads the roll file back and aborts when its shape is wrong.
void check_roll(bool converted) {
  std::FILE* roll = std::fopen(roll_name.c_str(), "rb");
  if (!roll) broken("cannot reopen", roll_name);
  std::string lines[3];
  std::string line;
  int count = 0;
  bool ended = false;
  for (int c; (c = std::getc(roll)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (ended) broken("a line after END", line);
    if (count == 0 && line != "VOK,1.1") broken("tag line", line);
    if (count == 1 && line.size() > static_cast<std::size_t>(line_size - 1)) broken("header", line);
    if (count >= 2 && line == "END") {
      ended = true;
    } else if (count >= 2) {
      if (line.size() != static_cast<std::size_t>(row_length)) broken("row length", line);
      for (char r : line)
        if (static_cast<unsigned char>(r) < 0x40 || static_cast<unsigned char>(r) > 0x7f)
          broken("row character", line);
      if (count == 2 && line != "@@@@@") broken("empty row", line);
    }
    line.clear();
    ++count;
  }
  std::fclose(roll);
  if (!line.empty()) broken("unterminated line", line);
  if (count < 3) broken("too few lines", std::to_string(count));
  if (ended != converted) broken(converted ? "END missing" : "END after a failure", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen(source_name.c_str(), "wb");
  if (!out) std::abort();
  if (std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) std::abort();

  std::FILE* source = std::fopen(source_name.c_str(), "r");
  std::FILE* roll = std::fopen(roll_name.c_str(), "w");
  if (!source || !roll) std::abort();
  const int status = convert(source, roll, source_name.c_str(), roll_name.c_str());
  std::fclose(source);
  if (std::fclose(roll) != 0) std::abort();
  if (status != status_success && status != status_failure) std::abort();
  check_roll(status == status_success);
  return 0;
}
