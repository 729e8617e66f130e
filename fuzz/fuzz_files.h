// Files for the fuzz targets: each input written where the code under test
// reads it, and standard error sent elsewhere while it runs.
#ifndef VOK_FUZZ_FILES_H
#define VOK_FUZZ_FILES_H

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string fuzz_file(const char* what) {
  return "/tmp/vok_fuzz_" + std::to_string(getpid()) + "_" + what;
}

inline void write_fuzz_file(const std::string& name, const void* data, std::size_t size) {
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) std::abort();
}

inline std::string read_fuzz_file(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) std::abort();
  std::string bytes;
  for (int c; (c = std::getc(f)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(f);
  return bytes;
}

// Standard error goes to /dev/null from here until the object ends; the
// sanitizers still report on the real one.
struct quiet_stderr {
  int saved;
  quiet_stderr() {
    std::fflush(stderr);
    saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (saved < 0 || null < 0 || dup2(null, 2) < 0) std::abort();
    close(null);
    // The interface takes the descriptor as a pointer.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(saved)));
  }
  ~quiet_stderr() {
    std::fflush(stderr);
    dup2(saved, 2);
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(2)));
    close(saved);
  }
};

#endif  // VOK_FUZZ_FILES_H
