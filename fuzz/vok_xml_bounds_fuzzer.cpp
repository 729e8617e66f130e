// Fuzz target: arbitrary bytes walked as XML by walk_xml() and, where they
// nest shallow enough to be safe, parsed by rapidxml with the flags that the
// MusicXML reader uses. The walk must be the parser's: a text it reads whole
// the parser reads, making exactly the elements and attributes it counted,
// as deep as it measured; a text it finds malformed the parser refuses at
// the very byte where the walk stopped. Its limits must stop it at the first
// element or attribute past them, and nowhere else.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <rapidxml/rapidxml.hpp>
#include <string>

#include "xml_bounds.h"

namespace {

constexpr int parse_flags = rapidxml::parse_non_destructive | rapidxml::parse_no_data_nodes |
                            rapidxml::parse_validate_closing_tags;
// The deepest text given to the parser here, which recurses once a level.
constexpr int safe_depth = 1000;

void check(bool holds) {
  if (!holds) std::abort();
}

// The elements, attributes and depth of the parsed |document|, counted
// without recursion.
xml_bounds counted(const rapidxml::xml_document<char>& document) {
  xml_bounds b;
  int depth = 0;
  const rapidxml::xml_node<char>* n = document.first_node();
  if (n) depth = 1;
  while (n) {
    check(n->type() == rapidxml::node_element);
    ++b.elements;
    if (depth > b.depth) b.depth = depth;
    for (const auto* a = n->first_attribute(); a; a = a->next_attribute()) ++b.attributes;
    if (n->first_node()) {
      n = n->first_node();
      ++depth;
      continue;
    }
    while (n && !n->next_sibling()) {
      n = n->parent() == &document ? nullptr : n->parent();
      --depth;
    }
    if (n) n = n->next_sibling();
  }
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const xml_bounds whole = walk_xml(text.c_str(), INT_MAX, SIZE_MAX);
  check(whole.end == xml_walk::whole || whole.end == xml_walk::malformed);
  check((whole.end == xml_walk::whole) == (whole.stop == nullptr));
  const std::size_t nodes = whole.elements + whole.attributes;
  // Limits at what the text holds change nothing; one less stops the walk.
  const xml_bounds at = walk_xml(text.c_str(), whole.depth, nodes);
  check(at.end == whole.end && at.stop == whole.stop && at.depth == whole.depth &&
        at.elements == whole.elements && at.attributes == whole.attributes);
  if (whole.depth > 0) {
    const xml_bounds shallower = walk_xml(text.c_str(), whole.depth - 1, SIZE_MAX);
    check(shallower.end == xml_walk::too_deep && shallower.depth == whole.depth - 1 &&
          shallower.stop != nullptr && *shallower.stop == '<');
  }
  if (nodes > 0) {
    const xml_bounds fewer = walk_xml(text.c_str(), INT_MAX, nodes - 1);
    check(fewer.end == xml_walk::too_many && fewer.elements + fewer.attributes == nodes);
  }
  if (whole.depth > safe_depth) return 0;
  const auto document = std::make_unique<rapidxml::xml_document<char>>();
  try {
    document->parse<parse_flags>(&text[0]);
  } catch (const rapidxml::parse_error& e) {
    check(whole.end == xml_walk::malformed && e.where<char>() == whole.stop);
    return 0;
  }
  check(whole.end == xml_walk::whole);
  const xml_bounds parsed = counted(*document);
  check(parsed.elements == whole.elements && parsed.attributes == whole.attributes &&
        parsed.depth == whole.depth);
  return 0;
}
