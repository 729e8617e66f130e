/*
 * Gives the caller one roll to read whatever the file holds: a file that starts with the roll tag
 * is used directly, and anything else is converted as a score into a scratch file. Closing the
 * source closes only the scratch file; the file passed in stays the caller's to close.
 */
#include "roll_source.h"

#include <cstring>
#include <memory>

#include "conversion.h"
#include "platform_files.h"

bool is_roll(std::FILE* file) {
  char start[roll_tag_length + 1] = {};
  const std::size_t n = std::fread(start, 1, sizeof start, file);
  std::rewind(file);
  // The character after the tag must begin a line end, so a longer first line such as the tag
  // followed by "0" is not taken for a roll.
  return n == sizeof start && std::memcmp(start, roll_tag, roll_tag_length) == 0 &&
         (start[roll_tag_length] == '\n' || start[roll_tag_length] == '\r');
}

bool open_roll_source(std::FILE* file, const char* name, const char* doing, roll_source* source) {
  *source = roll_source();
  source->time.tempos.push_back(tempo_change{0, 100});
  if (is_roll(file)) {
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
