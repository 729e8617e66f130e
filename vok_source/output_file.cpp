/*
 * Opens a stream for the caller to write to, then either puts the result in place or discards it.
 * An empty |temporary| marks standard output, which is flushed but never closed here.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>

#include "platform_files.h"

bool open_output(output_file* out, const std::string& name, bool replace, std::string* why,
                 bool binary) {
  out->name = name;
  out->temporary.clear();
  if (name == "-") {
    out->file = stdout;
    if (binary) use_binary(stdout);
    return true;
  }
  if (!replace && file_exists(name.c_str())) {
    *why = "it exists already (--force replaces it)";
    return false;
  }
  // When "a.mid.part0" is taken, "a.mid.part1" is tried, so another run's temporary file is left
  // alone.
  for (int n = 0; n < 1000; ++n) {
    const std::string candidate = name + ".part" + std::to_string(n);
    out->file = create_new_file(candidate.c_str(), binary);
    if (out->file) {
      out->temporary = candidate;
      return true;
    }
    // Only a taken name is worth another number; other errors end the search with errno kept for
    // |why|.
    if (errno != EEXIST) break;
  }
  *why = std::strerror(errno);
  return false;
}

bool commit_output(output_file* out, std::string* why) {
  if (out->temporary.empty()) {
    const bool written = std::fflush(out->file) == 0 && !std::ferror(out->file);
    out->file = nullptr;
    if (!written) *why = "standard output cannot be written";
    return written;
  }
  const bool written = !std::ferror(out->file);
  // Closing flushes what is still buffered, so a full disk may show only here.
  const bool closed = std::fclose(out->file) == 0;
  out->file = nullptr;
  if (!written || !closed) {
    *why = "the file cannot be written (is the disk full?)";
    remove_file(out->temporary.c_str());
    return false;
  }
  if (!replace_file(out->temporary.c_str(), out->name.c_str())) {
    *why = "the finished file cannot be put in its place";
    remove_file(out->temporary.c_str());
    return false;
  }
  return true;
}

void abandon_output(output_file* out) {
  // After a commit |file| is null, so this does nothing.
  if (out->file && !out->temporary.empty()) {
    std::fclose(out->file);
    remove_file(out->temporary.c_str());
  }
  out->file = nullptr;
}
