#include "xml_bounds.h"

#include <cstring>
#include <vector>

namespace {

// The parser's classes of characters.
bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool name_char(char c) { return c != '\0' && !space(c) && c != '/' && c != '>' && c != '?'; }
bool attribute_name_char(char c) { return name_char(c) && c != '<' && c != '=' && c != '!'; }

const char* after_space(const char* p) {
  while (space(*p)) ++p;
  return p;
}

// Just past the first |end| from |p| on, or null when the text ends first.
const char* past(const char* p, const char* end) {
  const char* found = std::strstr(p, end);
  return found ? found + std::strlen(end) : nullptr;
}

// Just past the '>' that ends a DOCTYPE whose name starts at |p|, or null at
// the end of the text: brackets are counted, nothing else is looked at.
const char* past_doctype(const char* p) {
  while (*p != '>') {
    if (*p == '\0') return nullptr;
    if (*p++ != '[') continue;
    for (long open = 1; open > 0; ++p) {
      if (*p == '\0') return nullptr;
      if (*p == '[') ++open;
      if (*p == ']') --open;
    }
  }
  return p + 1;
}

struct open_element {
  const char* name;
  std::size_t size;
};

}  // namespace

xml_bounds walk_xml(const char* text, int deepest, std::size_t most) {
  xml_bounds b;
  const auto stop = [&b](xml_walk end, const char* at) {
    b.end = end;
    b.stop = at;
    return b;
  };
  // Where the text ends, the place of every error of an unfinished skip.
  const auto end_of = [](const char* p) { return p + std::strlen(p); };
  std::vector<open_element> open;
  const char* p = text;
  if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  for (;;) {
    // Between nodes: at the top only white space, within an element any text.
    if (open.empty()) {
      p = after_space(p);
      if (*p == '\0') return b;
      if (*p != '<') return stop(xml_walk::malformed, p);
    } else {
      while (*p != '<' && *p != '\0') ++p;
      if (*p == '\0') return stop(xml_walk::malformed, p);
      if (p[1] == '/') {
        const char* name = p += 2;
        while (name_char(*p)) ++p;
        const open_element& e = open.back();
        if (static_cast<std::size_t>(p - name) != e.size || std::memcmp(name, e.name, e.size) != 0)
          return stop(xml_walk::malformed, p);
        p = after_space(p);
        if (*p != '>') return stop(xml_walk::malformed, p);
        ++p;
        open.pop_back();
        continue;
      }
    }
    const char* start = p++;
    if (*p == '?') {
      // A declaration or a processing instruction, to its "?>".
      const char* next = past(p + 1, "?>");
      if (!next) return stop(xml_walk::malformed, end_of(p));
      p = next;
      continue;
    }
    if (*p == '!') {
      const char* next = nullptr;
      if (p[1] == '-' && p[2] == '-') {
        next = past(p + 3, "-->");
      } else if (std::strncmp(p + 1, "[CDATA[", 7) == 0) {
        next = past(p + 8, "]]>");
      } else if (std::strncmp(p + 1, "DOCTYPE", 7) == 0 && space(p[8])) {
        next = past_doctype(p + 9);
      } else {
        next = std::strchr(p + 1, '>');
        if (next) ++next;
      }
      if (!next) return stop(xml_walk::malformed, end_of(p));
      p = next;
      continue;
    }
    // An element: its name, its attributes, and '>' or "/>".
    if (open.size() >= static_cast<std::size_t>(deepest > 0 ? deepest : 0))
      return stop(xml_walk::too_deep, start);
    if (++b.elements > most || b.attributes > most - b.elements)
      return stop(xml_walk::too_many, start);
    if (static_cast<int>(open.size()) + 1 > b.depth) b.depth = static_cast<int>(open.size()) + 1;
    const char* name = p;
    while (name_char(*p)) ++p;
    if (p == name) return stop(xml_walk::malformed, p);
    const open_element element{name, static_cast<std::size_t>(p - name)};
    p = after_space(p);
    while (attribute_name_char(*p)) {
      const char* attribute = p;
      while (attribute_name_char(*p)) ++p;
      if (++b.attributes > most - b.elements) return stop(xml_walk::too_many, attribute);
      p = after_space(p);
      if (*p != '=') return stop(xml_walk::malformed, p);
      p = after_space(p + 1);
      const char quote = *p;
      if (quote != '\'' && quote != '"') return stop(xml_walk::malformed, p);
      ++p;
      while (*p != quote && *p != '\0') ++p;
      if (*p != quote) return stop(xml_walk::malformed, p);
      p = after_space(p + 1);
    }
    if (*p == '>') {
      open.push_back(element);
      ++p;
    } else if (*p == '/' && p[1] == '>') {
      p += 2;
    } else {
      return stop(xml_walk::malformed, *p == '/' ? p + 1 : p);
    }
  }
}
