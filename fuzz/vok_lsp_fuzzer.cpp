// Fuzz target: arbitrary bytes as what a client sends to vok lsp. Whatever
// comes, the server answers or ignores it and ends when the input does: no
// crash, no hang, no sanitizer report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "language_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* nowhere = std::fopen("/dev/null", "w");
  if (!nowhere || size == 0) return 0;
  std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  if (!in) std::abort();
  serve_language(in, nowhere);
  std::fclose(in);
  return 0;
}
