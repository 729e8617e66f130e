#include "lsp_framing.h"

#include <cctype>

namespace {

constexpr std::size_t longest_header = 1024;  // bytes of a header line that are looked at
const char length_field[] = "content-length:";
constexpr std::size_t length_field_size = sizeof length_field - 1;

// The value without its optional leading space, if it is all digits.
bool is_decimal(const std::string& value, std::size_t* first) {
  *first = !value.empty() && value[0] == ' ' ? 1 : 0;
  if (value.size() == *first) return false;
  for (std::size_t i = *first; i < value.size(); ++i)
    if (value[i] < '0' || value[i] > '9') return false;
  return true;
}

bool is_length_field(const std::string& line) {
  if (line.size() < length_field_size) return false;
  for (std::size_t i = 0; i < length_field_size; ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != length_field[i]) return false;
  return true;
}

// Reads up to the next Content-Length field's name, whatever comes before it;
// false at the end of the input.
bool skip_to_length_field(std::FILE* in) {
  std::size_t matched = 0;
  while (matched < length_field_size) {
    const int c = std::getc(in);
    if (c == EOF) return false;
    const int lower = std::tolower(c);
    // No proper prefix of the name is also its suffix, so a mismatch starts
    // the match again, at this character if it is the name's first.
    matched = lower == length_field[matched] ? matched + 1 : lower == length_field[0] ? 1 : 0;
  }
  return true;
}

}  // namespace

bool read_content_length(const std::string& value, std::size_t* length) {
  std::size_t first = 0;
  if (!is_decimal(value, &first)) return false;
  std::size_t n = 0;
  for (std::size_t i = first; i < value.size(); ++i) {
    n = n * 10 + static_cast<std::size_t>(value[i] - '0');
    if (n > largest_message) return false;
  }
  *length = n;
  return true;
}

frame_status read_frame(frame_reader* r, std::string* body, std::string* why) {
  std::string line;
  if (r->resync) {
    r->resync = false;
    if (!skip_to_length_field(r->in)) return frame_status::end;
    line = "Content-Length:";
  }
  bool any = false;
  bool have_length = false;
  std::size_t length = 0;
  why->clear();
  for (;;) {
    bool cut = false;
    int c;
    while ((c = std::getc(r->in)) != EOF && c != '\n') {
      if (line.size() <= longest_header)  // room for a CR after the last byte looked at
        line += static_cast<char>(c);
      else
        cut = true;
    }
    if (c == EOF) return frame_status::end;
    if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
    cut = cut || line.size() > longest_header;
    if (line.empty()) {
      if (any) break;
      continue;
    }
    any = true;
    if (is_length_field(line) && why->empty()) {
      const std::string value = line.substr(length_field_size);
      std::size_t n = 0;
      std::size_t first = 0;
      if (cut || !is_decimal(value, &first)) {
        *why = "the Content-Length is not a plain decimal number of bytes";
      } else if (!read_content_length(value, &n)) {
        *why = "the message is longer than the " + std::to_string(largest_message) +
               " bytes a message may have";
      } else if (have_length && n != length) {
        *why = "the header gives two lengths";
      } else {
        length = n;
        have_length = true;
      }
    }
    line.clear();
  }
  if (why->empty() && !have_length) *why = "the header has no Content-Length";
  if (!why->empty()) {
    r->resync = true;
    return frame_status::bad;
  }
  // The body grows with what comes, never to what the header claims.
  body->clear();
  char block[4096];
  while (length > 0) {
    const std::size_t n =
        std::fread(block, 1, length < sizeof block ? length : sizeof block, r->in);
    if (n == 0) return frame_status::end;
    body->append(block, n);
    length -= n;
  }
  return frame_status::body;
}

std::size_t json_depth(const std::string& text, std::size_t stop) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest && (deepest = depth) > stop) return stop + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}
