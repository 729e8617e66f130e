/*
 * Opens an input for reading by a command, which must close the handle it gets.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>

#include "platform_files.h"

std::FILE* open_input(const char* name, const char* mode, const char* kind) {
  std::FILE* file = open_file(name, mode);
  if (!file) {
    std::fprintf(stderr, "vok: %s: cannot be opened: %s\n", name, std::strerror(errno));
    return nullptr;
  }
  // On POSIX systems fopen() can open a folder for reading, so success alone proves little.
  if (is_directory(file)) {
    std::fclose(file);
    std::fprintf(stderr, "vok: %s: is a folder, not a %s\n", name, kind);
    return nullptr;
  }
  return file;
}
