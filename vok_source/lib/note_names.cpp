/*
 * Converts between note numbers and their written names, using the pitch tables for any number and
 * note_table for the instrument's own range.
 */
#include "note_names.h"

#include "conversion.h"
#include "transpose.h"

std::string note_name_of(int k) {
  // Counted from C-0, wide enough for any int.
  const long long semitone =
      static_cast<long long>(lowest_octave) * semitone_count + lowest_pitch + k;
  long long octave = semitone / semitone_count;
  long long pitch = semitone % semitone_count;
  // Division rounds toward zero, so notes below C-0 need a step down: k = -20 gives semitone -1,
  // octave 0 and pitch -1, which become octave -1 and pitch 11, "B--1".
  if (pitch < 0) {
    pitch += semitone_count;
    --octave;
  }
  return std::string(pitch_names[pitch], 2) + std::to_string(octave);
}

std::string token_name_of(int k) {
  std::string name = note_name_of(k);
  if (name.size() != token_length) name.clear();
  return name;
}

int token_note(const char* token, int amount) {
  char read[token_length + 1] = {};
  for (int i = 0; i < token_length && token[i] != '\0'; ++i) read[i] = token[i];
  doTranspose(read, amount);
  return note_number(read);
}

int write_note_names(std::uint32_t notes, char* out) {
  int n = 0;
  for (int k = 0; k < note_count; ++k)
    if (notes & (std::uint32_t{1} << k))
      for (int i = 0; i < 3; ++i) out[n++] = note_table[k][i];
  return n;
}
