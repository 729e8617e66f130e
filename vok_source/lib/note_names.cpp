#include "note_names.h"

int write_note_names(std::uint32_t notes, char* out) {
  int n = 0;
  for (int k = 0; k < note_count; ++k)
    if (notes & (std::uint32_t{1} << k))
      for (int i = 0; i < 3; ++i) out[n++] = note_table[k][i];
  return n;
}
