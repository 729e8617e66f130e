#include "roll_source.h"

#include <cstring>
#include <memory>

#include "conversion.h"
#include "platform_files.h"

bool is_roll(std::FILE* file) {
  char start[roll_tag_length + 1] = {};
  const std::size_t n = std::fread(start, 1, sizeof start, file);
  std::rewind(file);
  return n == sizeof start && std::memcmp(start, roll_tag, roll_tag_length) == 0 &&
         (start[roll_tag_length] == '\n' || start[roll_tag_length] == '\r');
}

namespace {

// Read as a roll, its damage told as a roll's: a file that starts as a roll
// does, or with the tag of another version ("VOK,2.0", which the reader
// names), or one named NAME.vok, the name of a roll and never of a score
// (whose roll it would be).
bool read_as_roll(std::FILE* file, const char* name) {
  if (is_roll(file)) return true;
  char start[4] = {};
  const std::size_t n = std::fread(start, 1, sizeof start, file);
  std::rewind(file);
  if (n == sizeof start && std::memcmp(start, "VOK,", sizeof start) == 0) return true;
  const std::size_t length = std::strlen(name);
  if (length < 5) return false;
  const char* end = name + length - 4;
  return end[0] == '.' && (end[1] | 0x20) == 'v' && (end[2] | 0x20) == 'o' &&
         (end[3] | 0x20) == 'k';
}

}  // namespace

bool open_roll_source(std::FILE* file, const char* name, const char* doing, roll_source* source) {
  *source = roll_source();
  source->time.tempos.push_back(tempo_change{0, 100});
  if (read_as_roll(file, name)) {
    source->roll = file;
    return true;
  }
  const std::unique_ptr<conversion> c(new conversion);
  source->converted = open_scratch_file();
  if (!source->converted || !convert(c.get(), file, source->converted) ||
      std::fflush(source->converted) != 0) {
    std::fprintf(
        stderr, "vok: %s: %s\n", name,
        source->converted
            ? (std::string("a score with errors, ") + doing + " ('vok check' shows them)").c_str()
            : "no scratch file can be made for its roll");
    close_roll_source(source);
    return false;
  }
  std::rewind(file);
  source->time = timing_of_score(file);
  std::rewind(source->converted);
  source->roll = source->converted;
  source->from_score = true;
  return true;
}

void close_roll_source(roll_source* source) {
  if (source->converted) std::fclose(source->converted);
  source->converted = nullptr;
  source->roll = nullptr;
}
