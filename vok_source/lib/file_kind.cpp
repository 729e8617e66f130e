/*
 * Tells a file's kind from its first bytes, and from its name where those don't settle it. The
 * tests run in a fixed order and the first that holds wins, so a zip archive named .xml is still
 * taken as mxl.
 */
#include "file_kind.h"

#include <cctype>
#include <cstring>

#include "musicxml.h"
#include "roll_output.h"
#include "utf16_text.h"
#include "zip_archive.h"

namespace {

bool ends_in(const std::string& name, const char* end) {
  const std::size_t n = std::strlen(end);
  // A name that is nothing but the ending is refused: "a.xml" passes, ".xml" alone does not. Only
  // the name is put in lower case, so |end| must be given in it.
  if (name.size() <= n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != end[i]) return false;
  return true;
}

// True when a score's root element starts within the bytes.
bool has_score_root(const char* head, std::size_t size) {
  const utf16_order order = utf16_of(head, size);
  const std::string text =
      order == utf16_order::none ? std::string(head, size) : ascii_of_utf16(head, size, order);
  for (const char* root : {"<score-partwise", "<score-timewise"}) {
    const std::size_t n = std::strlen(root);
    // The element's name must stop at a blank or '>', so "<score-partwise-x" is passed over, as is
    // a name that the end of the bytes cuts off. strchr() also matches the terminator of its list,
    // which is why a NUL byte is ruled out apart.
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at + 1))
      if (at + n < text.size() && std::strchr(" \t\r\n>", text[at + n]) && text[at + n] != '\0')
        return true;
  }
  return false;
}

}  // namespace

bool named_as_musicxml(const std::string& name) {
  return ends_in(name, ".musicxml") || ends_in(name, ".xml");
}

file_kind kind_of_file(const char* head, std::size_t size, const std::string& name) {
  if (size >= 4 && std::memcmp(head, "MThd", 4) == 0) return file_kind::midi;
  if (is_zip(head, size)) return file_kind::mxl;
  if (looks_like_xml(head, size))
    return has_score_root(head, size < 4096 ? size : 4096) || named_as_musicxml(name)
               ? file_kind::musicxml
               : file_kind::other_xml;
  // The tag's name and comma, of any version: the roll reader says what is
  // wrong with another.
  const std::size_t named = static_cast<std::size_t>(std::strchr(roll_tag, ',') - roll_tag) + 1;
  if (size >= named && std::memcmp(head, roll_tag, named) == 0) return file_kind::roll;
  if (ends_in(name, ".mxl")) return file_kind::mxl;
  if (named_as_musicxml(name)) return file_kind::musicxml;
  return file_kind::none;
}
