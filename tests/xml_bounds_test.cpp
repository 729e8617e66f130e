// The walk that measures XML before the parser is given it, held against the
// parser itself: each text that the parser reads otherwise than a plain
// search for '<' and '>' would, with what the walk finds and what rapidxml
// makes of it.
#include "xml_bounds.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <rapidxml/rapidxml.hpp>
#include <string>

namespace {

constexpr int parse_flags = rapidxml::parse_non_destructive | rapidxml::parse_no_data_nodes |
                            rapidxml::parse_validate_closing_tags;

std::string times(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// |n| elements, each within the one before, in |open| ... |close|.
std::string nested(int n, const std::string& open = "<a>", const std::string& close = "</a>") {
  return times(open, n) + times(close, n);
}

// How deep the parser's tree goes, its elements and attributes, counted
// without recursion; -1 elements when it refuses the text, with where.
struct parsed {
  int depth = 0;
  long elements = -1;
  long attributes = 0;
  long error_at = -1;
};

parsed parse(std::string text) {
  parsed p;
  const auto document = std::make_unique<rapidxml::xml_document<char>>();
  try {
    document->parse<parse_flags>(&text[0]);
  } catch (const rapidxml::parse_error& e) {
    p.error_at = e.where<char>() - text.c_str();
    return p;
  }
  p.elements = 0;
  int depth = 1;
  for (const rapidxml::xml_node<char>* n = document->first_node(); n;) {
    ++p.elements;
    if (depth > p.depth) p.depth = depth;
    for (const auto* a = n->first_attribute(); a; a = a->next_attribute()) ++p.attributes;
    if (n->first_node()) {
      n = n->first_node();
      ++depth;
      continue;
    }
    while (n && !n->next_sibling()) {
      n = n->parent() == document.get() ? nullptr : n->parent();
      --depth;
    }
    if (n) n = n->next_sibling();
  }
  return p;
}

const std::string deep = nested(300);  // deeper than the limit of 256 used here

TEST(XmlBounds, TextsThatHideNestingFromASearch) {
  const struct {
    const char* what;
    std::string text;
    xml_walk end;
    long stop;  // from the start, -1 for none
    int depth;
  } cases[] = {
      // A DOCTYPE's internal subset, closings and '>' in it, skipped by its
      // brackets alone.
      {"closings in a DOCTYPE",
       "<!DOCTYPE s [<!ENTITY e 'x'>" + times("</", 1000) + "]><r>" + deep + "</r>",
       xml_walk::too_deep, 2033 + 255 * 3, 256},
      {"a quote in a DOCTYPE is no quote", "<!DOCTYPE s [ ' ]><r>" + deep + "</r>",
       xml_walk::too_deep, 21 + 255 * 3, 256},
      {"brackets within brackets", "<!DOCTYPE s [[]>]]><r/>", xml_walk::whole, -1, 1},
      {"<!DOCTYPE without a blank is another declaration", "<!DOCTYPE[>]<r/>", xml_walk::malformed,
       11, 0},
      // "<?>" and "<!-->" end nothing: the '?' and the "--" are the opening's.
      {"<?> does not end", "<r><?><!--?>" + deep + "--></r>", xml_walk::too_deep, 12 + 255 * 3,
       256},
      {"<!--> does not end", "<r><!--><? -->" + deep + "?></r>", xml_walk::too_deep, 14 + 255 * 3,
       256},
      {"a comment hides elements", "<r><!-- " + deep + " --></r>", xml_walk::whole, -1, 1},
      {"CDATA hides elements", "<r><![CDATA[" + deep + "]]></r>", xml_walk::whole, -1, 1},
      {"a processing instruction hides elements", "<r><?pi " + deep + "?></r>", xml_walk::whole, -1,
       1},
      // A quote is one only in an attribute's value, where it hides '>' and '/'.
      {"a quote in a name", "<r'>" + deep + "</r'>", xml_walk::too_deep, 4 + 255 * 3, 256},
      {"'>' and '/' in values", "<r a='>' b=\"/>\">" + deep + "</r>", xml_walk::too_deep,
       16 + 255 * 3, 256},
      // The depth at the limit and past it; an empty element is a level.
      {"256 levels", nested(256), xml_walk::whole, -1, 256},
      {"257 levels", nested(257), xml_walk::too_deep, 256L * 3, 256},
      {"an empty element at level 257", times("<a>", 256) + "<b/>" + times("</a>", 256),
       xml_walk::too_deep, 256L * 3, 256},
      {"siblings are no deeper", "<r>" + times(nested(200), 5) + "</r>", xml_walk::whole, -1, 201},
      // A closing that closes nothing is where the parser stops: the count
      // never goes below nothing.
      {"closings first", times("</a>", 1000) + nested(300), xml_walk::malformed, 1, 1},
      {"a closing of another name", "<r><a></b>" + deep + "</r>", xml_walk::malformed, 9, 2},
      {"text outside the root", "<r/>x" + deep, xml_walk::malformed, 4, 1},
      {"an unfinished comment", "<r><!-- -></r>", xml_walk::malformed, 14, 1},
      {"an unfinished element", "<r><a b='1'", xml_walk::malformed, 11, 2},
      // Each of the four blanks parts a name from its attributes, an attribute
      // from the next, and DOCTYPE from its name.
      {"a space, a tab, a CR and a line feed between attributes",
       "<r a='1' b='2'\tc='3'\rd='4'\ne='5'/>", xml_walk::whole, -1, 1},
      {"blanks around '=' and before '/>'", "<r\ta\r=\n'1'\t/>", xml_walk::whole, -1, 1},
      {"DOCTYPE and a tab", "<!DOCTYPE\ts [ ]><r/>", xml_walk::whole, -1, 1},
      {"DOCTYPE and a CR", "<!DOCTYPE\rs [ ]><r/>", xml_walk::whole, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const xml_bounds b = walk_xml(c.text.c_str(), 256, SIZE_MAX);
    EXPECT_EQ(static_cast<int>(b.end), static_cast<int>(c.end));
    EXPECT_EQ(b.stop ? b.stop - c.text.c_str() : -1, c.stop);
    EXPECT_EQ(b.depth, c.depth);
    // The parser goes where the walk says: as deep as it measured beyond the
    // limit, and to the very byte of an error.
    const xml_bounds unlimited = walk_xml(c.text.c_str(), INT_MAX, SIZE_MAX);
    const parsed p = parse(c.text);
    if (c.end == xml_walk::malformed) {
      EXPECT_EQ(p.error_at, c.stop);
    } else {
      EXPECT_EQ(p.error_at, -1);
      EXPECT_EQ(p.depth, unlimited.depth);
      EXPECT_EQ(p.elements, static_cast<long>(unlimited.elements));
      EXPECT_EQ(p.attributes, static_cast<long>(unlimited.attributes));
    }
    if (c.end == xml_walk::too_deep) {
      EXPECT_GT(p.depth, 256);
      EXPECT_EQ(c.text[static_cast<std::size_t>(c.stop)], '<');
    }
  }
}

TEST(XmlBounds, ElementsAndAttributesCountedToTheLimit) {
  const std::string text = "<r a='1' b=\"2\">\n<c/><d e=''/></r>";
  const xml_bounds all = walk_xml(text.c_str(), 256, SIZE_MAX);
  EXPECT_EQ(all.elements, 3u);
  EXPECT_EQ(all.attributes, 3u);
  const parsed p = parse(text);
  EXPECT_EQ(p.elements, 3);
  EXPECT_EQ(p.attributes, 3);
  // Six nodes: a limit of six holds them, five stops at the last, the
  // attribute e, and two at the attribute b.
  EXPECT_EQ(static_cast<int>(walk_xml(text.c_str(), 256, 6).end),
            static_cast<int>(xml_walk::whole));
  const xml_bounds five = walk_xml(text.c_str(), 256, 5);
  EXPECT_EQ(static_cast<int>(five.end), static_cast<int>(xml_walk::too_many));
  EXPECT_EQ(five.stop - text.c_str(), static_cast<long>(text.find("e=")));
  const xml_bounds two = walk_xml(text.c_str(), 256, 2);
  EXPECT_EQ(static_cast<int>(two.end), static_cast<int>(xml_walk::too_many));
  EXPECT_EQ(two.stop - text.c_str(), static_cast<long>(text.find("b=")));
  const xml_bounds none = walk_xml(text.c_str(), 256, 0);
  EXPECT_EQ(none.stop - text.c_str(), 0);
  // Elements alone: the limit holds as many, and stops one more.
  const std::string elements = "<r><c/><d></d></r>";
  EXPECT_EQ(static_cast<int>(walk_xml(elements.c_str(), 256, 3).end),
            static_cast<int>(xml_walk::whole));
  const xml_bounds two_elements = walk_xml(elements.c_str(), 256, 2);
  EXPECT_EQ(static_cast<int>(two_elements.end), static_cast<int>(xml_walk::too_many));
  EXPECT_EQ(two_elements.stop - elements.c_str(), 7);
  // Declarations, comments and CDATA make no node.
  const std::string skipped = "<?xml version='1.0'?><!DOCTYPE r><r><!-- <a/> --><![CDATA[x]]></r>";
  EXPECT_EQ(walk_xml(skipped.c_str(), 256, SIZE_MAX).elements, 1u);
  EXPECT_EQ(parse(skipped).elements, 1);
}

}  // namespace
