// The measure an XML text is taken before rapidxml reads it. The parser
// recurses once for each level of elements and makes a node of each element
// and attribute, so that a deep or crowded text would exhaust the stack or
// the memory; the walk here reads the text as the parser does (the flags
// musicxml.cpp parses with: parse_non_destructive, parse_no_data_nodes and
// parse_validate_closing_tags), without recursion, skipping exactly what the
// parser skips: comments, processing instructions, CDATA, quoted values and
// the internal subset of a DOCTYPE. It stops at a limit, or where the parser
// would stop with an error, so that what it counts is what the parser makes.
#ifndef VOK_XML_BOUNDS_H
#define VOK_XML_BOUNDS_H

#include <cstddef>

enum class xml_walk {
  whole,      // read to its end within the limits
  malformed,  // the parser stops with an error at |stop|
  too_deep,   // the element at |stop| nests deeper than the limit
  too_many,   // the element or attribute at |stop| is one more than the limit
};

struct xml_bounds {
  xml_walk end = xml_walk::whole;
  const char* stop = nullptr;  // where the walk ended, null for a whole text
  int depth = 0;               // of the deepest element read, the root's being 1
  std::size_t elements = 0;    // read, the one at |stop| included
  std::size_t attributes = 0;
};

// Walks |text|, which ends at its first NUL as it does for the parser, up to
// the first element deeper than |deepest| or the first element or attribute
// past |most| of them together.
xml_bounds walk_xml(const char* text, int deepest, std::size_t most);

#endif  // VOK_XML_BOUNDS_H
