/*
 * Opens an input so that it can be read again from its start, whatever it comes from. A regular
 * file is read directly; standard input and special files are first copied into a scratch file,
 * while the original stays in |named| for is_input() to compare with an output. A successful
 * open_input() is to be paired with close_input().
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>

#include "platform_files.h"
#include "shown_text.h"

namespace {

// Copies |from|, up to |most| bytes, into a new scratch file, rewound; null
// when it cannot be read or kept.
std::FILE* copy_to_scratch(std::FILE* from, std::uintmax_t most) {
  std::FILE* scratch = open_scratch_file();
  if (!scratch) return nullptr;
  char block[65536];
  bool copied = true;
  // |most| counts down to zero: with 100000, the reads ask for 65536 and then 34464 bytes. A short
  // or failed read is sorted out after the loop.
  while (most > 0 && copied) {
    const std::size_t want = most < sizeof block ? static_cast<std::size_t>(most) : sizeof block;
    const std::size_t n = std::fread(block, 1, want, from);
    if (n == 0) break;
    copied = std::fwrite(block, 1, n, scratch) == n;
    most -= n;
  }
  // The flush brings out write errors still hidden in the buffer, such as a full disk.
  if (!copied || std::ferror(from) || std::fflush(scratch) != 0) {
    std::fclose(scratch);
    return nullptr;
  }
  std::rewind(scratch);
  return scratch;
}

}  // namespace

bool copy_stream(std::FILE* from, std::FILE* to) {
  char block[65536];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, from)) > 0)
    if (std::fwrite(block, 1, n, to) != n) return false;
  return !std::ferror(from) && !std::ferror(to);
}

bool open_input(input_file* in, const std::string& name, const char* mode, const char* kind,
                std::uintmax_t most) {
  in->name = name;
  const bool standard_input = name == "-";
  in->shown = standard_input ? "<stdin>" : shown(name);
  std::FILE* file = standard_input ? stdin : open_file(name.c_str(), mode);
  if (!file) {
    std::fprintf(stderr, "vok: %s: cannot be opened: %s\n", in->shown.c_str(),
                 std::strerror(errno));
    return false;
  }
  if (standard_input && std::strchr(mode, 'b')) use_binary(stdin);
  if (is_directory(file)) {
    std::fclose(file);
    std::fprintf(stderr, "vok: %s: is a folder, not a %s\n", in->shown.c_str(), kind);
    return false;
  }
  // Standard input is copied even when it is a regular file, so a rewind returns to where it stood
  // at the start.
  if (is_regular(file) && !standard_input) {
    in->file = file;
    in->named = nullptr;
    return true;
  }
  in->named = file;
  in->file = copy_to_scratch(file, most);
  if (!in->file) {
    std::fprintf(stderr, "vok: %s: cannot be read\n", in->shown.c_str());
    close_input(in);
    return false;
  }
  return true;
}

void close_input(input_file* in) {
  if (in->file) std::fclose(in->file);
  // |named| is null for a file read directly, so nothing is closed twice; standard input is left
  // open.
  if (in->named && in->named != stdin) std::fclose(in->named);
  in->file = nullptr;
  in->named = nullptr;
}

bool is_input(const input_file& in, const std::string& target) {
  if (target == "-") return false;
  // Where there is a scratch copy, the original is what a target could overwrite.
  std::FILE* const original = in.named ? in.named : in.file;
  if (!original) return false;
  return same_file(original, in.name == "-" ? "" : in.name.c_str(), target.c_str());
}
