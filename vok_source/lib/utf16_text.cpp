/*
 * Recognises UTF-16 from its first two bytes and converts it to UTF-8 one character at a time,
 * joining surrogate pairs and keeping count of line and column for messages. The byte order found
 * by utf16_of() is what the two converters need to read each unit; both skip a byte order mark
 * themselves.
 */
#include "utf16_text.h"

#include <algorithm>

namespace {

// Reads the bytes at i and i + 1, so the caller has to make sure both exist. Any order but
// big_endian is read as little endian.
unsigned unit_at(const char* data, std::size_t i, utf16_order order) {
  const auto high = static_cast<unsigned char>(data[order == utf16_order::big_endian ? i : i + 1]);
  const auto low = static_cast<unsigned char>(data[order == utf16_order::big_endian ? i + 1 : i]);
  return (static_cast<unsigned>(high) << 8) | low;
}

bool xml_start(unsigned c) { return c == '<' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t mark_size(const char* data, std::size_t size) {
  if (size < 2) return 0;
  const auto a = static_cast<unsigned char>(data[0]);
  const auto b = static_cast<unsigned char>(data[1]);
  return (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE) ? 2 : 0;
}

}  // namespace

utf16_order utf16_of(const char* data, std::size_t size) {
  if (size < 2) return utf16_order::none;
  const auto a = static_cast<unsigned char>(data[0]);
  const auto b = static_cast<unsigned char>(data[1]);
  if (a == 0xFE && b == 0xFF) return utf16_order::big_endian;
  if (a == 0xFF && b == 0xFE) return utf16_order::little_endian;
  // Without a mark, the zero half of an ASCII character tells the order: 00 3C is '<' in big
  // endian, 3C 00 in little endian.
  if (a == 0 && xml_start(b)) return utf16_order::big_endian;
  if (b == 0 && xml_start(a)) return utf16_order::little_endian;
  return utf16_order::none;
}

// On failure |out| may hold the text converted so far.
bool utf8_of_utf16(const std::string& data, utf16_order order, std::size_t most, std::string* out,
                   problem* why) {
  out->clear();
  if (data.size() % 2 != 0) {
    why->message = "the file is in UTF-16 and ends in half a character (an odd number of bytes)";
    return false;
  }
  out->reserve(std::min(data.size(), most));
  long line = 1;
  long column = 1;
  for (std::size_t i = mark_size(data.data(), data.size()); i < data.size(); i += 2) {
    unsigned long c = unit_at(data.data(), i, order);
    if (c >= 0xD800 && c <= 0xDFFF) {
      // With no unit left, 0 stands in for the next one and fails the range test below, as does a
      // low surrogate that comes first.
      const unsigned next = i + 4 <= data.size() ? unit_at(data.data(), i + 2, order) : 0;
      if (c >= 0xDC00 || next < 0xDC00 || next > 0xDFFF) {
        why->line = line;
        why->column = why->end_column = column;
        why->message = "a UTF-16 surrogate without its pair, which is no character";
        return false;
      }
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of i makes the pair one character, and one column.
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      i += 2;
    }
    const std::size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    // Tested before the character is added, so |out| never grows past |most|.
    if (out->size() + bytes > most) {
      why->message = "the file is in UTF-16 and in UTF-8 would be more than " +
                     std::to_string(most >> 20) + " MiB";
      return false;
    }
    if (bytes == 1) {
      *out += static_cast<char>(c);
    } else {
      // The lead byte's marker bits for 2, 3 and 4 bytes, then six bits a byte.
      static const unsigned lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
      *out += static_cast<char>(lead[bytes] | (c >> (6 * (bytes - 1))));
      // For example 0x20AC takes three bytes: E2 from the lead, then 82 and AC.
      for (std::size_t k = bytes - 1; k-- > 0;)
        *out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
    }
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return true;
}

std::string ascii_of_utf16(const char* data, std::size_t size, utf16_order order) {
  std::string text;
  // An odd last byte is ignored here, and a surrogate pair becomes two '?', one for each unit.
  for (std::size_t i = mark_size(data, size); i + 2 <= size; i += 2) {
    const unsigned c = unit_at(data, i, order);
    text += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return text;
}
