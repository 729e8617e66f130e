// Text in UTF-16, which every XML reader must accept and some notation
// programs write, told by its first bytes and turned into UTF-8 for the
// XML reader. The UTF-8 text has the same characters on the same lines, so
// that a line and column in it are the line and column in the file.
#ifndef VOK_UTF16_TEXT_H
#define VOK_UTF16_TEXT_H

#include <cstddef>
#include <string>

#include "diagnostics.h"

enum class utf16_order { none, big_endian, little_endian };

// The byte order of |data| when it is UTF-16 that starts as XML does: a byte
// order mark, or a first character '<' or white space in two bytes, one of
// them zero. none for anything else (UTF-8 and ASCII among them).
utf16_order utf16_of(const char* data, std::size_t size);

// |data| (UTF-16 in |order|, without its byte order mark when it has one) in
// UTF-8 into |out|, of at most |most| bytes. False with why in |why| (and
// the line and column of a character that is not one) for an odd number of
// bytes, a surrogate without its pair or a text longer than |most| in UTF-8.
bool utf8_of_utf16(const std::string& data, utf16_order order, std::size_t most, std::string* out,
                   problem* why);

// The characters of |data|'s first |size| bytes (UTF-16 in |order|) below
// 128 as they are, any other as '?', for a look at what the text starts with.
std::string ascii_of_utf16(const char* data, std::size_t size, utf16_order order);

#endif  // VOK_UTF16_TEXT_H
