// Small byte fixtures for vok's unit tests: streams holding bytes, their
// text read back, the roll of a score, and MIDI files built from a track's
// events.
#ifndef VOK_BYTE_FIXTURES_H
#define VOK_BYTE_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "conversion.h"
#include "diagnostics.h"
#include "midi_file.h"

// A stream holding |bytes|, read from its start.
inline std::FILE* stream_of(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

inline std::string text_of(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  return text;
}

// The roll vok_compiler makes of |score|.
inline std::string roll_of(const std::string& score) {
  const std::unique_ptr<conversion> c(new conversion);
  std::FILE* source = stream_of(score);
  std::FILE* roll = std::tmpfile();
  EXPECT_TRUE(convert(c.get(), source, roll));
  std::string bytes = text_of(roll);
  std::fclose(source);
  std::fclose(roll);
  return bytes;
}

inline std::string be32(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
}

// A MIDI file of one track of |events| (delta times included), |division|
// ticks a beat.
inline std::string midi(const std::string& events, int division = 96) {
  return std::string("MThd") + be32(6) + std::string("\0\0\0\1", 4) +
         std::string{static_cast<char>(division >> 8), static_cast<char>(division)} + "MTrk" +
         be32(static_cast<std::uint32_t>(events.size() + 4)) + events +
         std::string("\0\xff\x2f\0", 4);
}

inline song_data read(const std::string& bytes) {
  std::FILE* file = stream_of(bytes);
  song_data song;
  problem why;
  EXPECT_TRUE(read_midi(file, &song, &why)) << reading_words(why);
  std::fclose(file);
  return song;
}

#endif  // VOK_BYTE_FIXTURES_H
