#include "musicxml.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <rapidxml/rapidxml.hpp>

#include "shown_text.h"
#include "song.h"
#include "utf16_text.h"
#include "xml_bounds.h"

namespace {

using xml_node = rapidxml::xml_node<char>;

// The file is kept as it is (no terminators written into it, entities left
// for text_of() to decode), so that a place in it is the place in the file.
// No data nodes: an element's text is its value, and nothing else is read.
// xml_bounds.h walks the text as these flags have it read.
constexpr int parse_flags = rapidxml::parse_non_destructive | rapidxml::parse_no_data_nodes |
                            rapidxml::parse_validate_closing_tags;
constexpr int deepest = 256;               // elements within elements; MusicXML needs about ten
constexpr std::uint64_t finest = 1 << 20;  // ticks a quarter note may need
// A tie joins notes that meet within a quarter note's 1/tie_slack: a file's
// durations may fall short of the next note, as notation programs still hold.
constexpr std::uint64_t tie_slack = 32;

// The line and column (from 1) of |where| in |text|, counting characters,
// not bytes, put into |p|.
void place_of(const char* text, const char* where, problem* p) {
  long line = 1;
  long column = 1;
  for (const char* c = text; c < where && *c; ++c) {
    if (*c == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) {
      ++column;
    }
  }
  p->line = line;
  p->column = column;
  p->end_column = column;
}

// Puts into |why| the place of |where| in |text| and |what|; returns false.
bool refuse(problem* why, const std::string& text, const char* where, const std::string& what) {
  place_of(text.c_str(), where, why);
  why->message = what;
  return false;
}

}  // namespace

#ifdef RAPIDXML_NO_EXCEPTIONS
// Built without exceptions (the page's WebAssembly), the parser cannot come
// back from an error: the message and its place are left in vok_xml_error
// for the page, and the call traps.
namespace {
const char* parsed_text = nullptr;
}
extern "C" char vok_xml_error[400];
char vok_xml_error[400];
void rapidxml::parse_error_handler(const char* what, void* where) {
  problem p;
  place_of(parsed_text, static_cast<const char*>(where), &p);
  p.message = std::string("not well-formed XML: ") + what;
  std::snprintf(vok_xml_error, sizeof vok_xml_error, "%s", problem_record(p).c_str());
  __builtin_trap();
}
#endif

namespace {

// Parses |text| into |document|, after the checks that keep the parser safe;
// false with "line L, column C: WHAT" in |why|.
bool parse_xml(std::string& text, rapidxml::xml_document<char>* document, problem* why) {
  // UTF-16 is read as the same characters in UTF-8, on the same lines.
  const utf16_order order = utf16_of(text.data(), text.size());
  if (order != utf16_order::none) {
    std::string utf8;
    if (!utf8_of_utf16(text, order, musicxml_limit, &utf8, why)) return false;
    text.swap(utf8);
  }
  if (text.find('\0') != std::string::npos)
    return refuse(why, text, text.c_str() + text.find('\0'), "a NUL byte, which no XML file has");
  // The parser recurses once a level and makes a node of each element and
  // attribute: it is given only what nests and holds no more than a score does.
  const xml_bounds bounds = walk_xml(text.c_str(), deepest, musicxml_nodes);
  if (bounds.end == xml_walk::too_deep)
    return refuse(why, text, bounds.stop,
                  "elements nest more than " + std::to_string(deepest) + " deep");
  if (bounds.end == xml_walk::too_many)
    return refuse(why, text, bounds.stop,
                  "more than " + std::to_string(musicxml_nodes) +
                      " elements and attributes, more than a score needs");
#ifdef RAPIDXML_NO_EXCEPTIONS
  parsed_text = text.c_str();
  document->parse<parse_flags>(&text[0]);
#else
  try {
    document->parse<parse_flags>(&text[0]);
  } catch (const rapidxml::parse_error& e) {
    return refuse(why, text, e.where<char>(), std::string("not well-formed XML: ") + e.what());
  }
#endif
  return true;
}

void append_utf8(std::string* out, unsigned long c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Text as written in the file, with XML's five entities and character
// references decoded and the white space around it trimmed.
std::string decoded(const char* p, std::size_t size) {
  static const struct {
    const char* name;
    char c;
  } entities[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
  std::string out;
  const char* end = p + size;
  while (p < end) {
    if (*p != '&') {
      out += *p++;
      continue;
    }
    const std::string rest(p + 1,
                           static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - p - 1, 12)));
    bool done = false;
    for (const auto& e : entities)
      if (rest.compare(0, std::strlen(e.name), e.name) == 0) {
        out += e.c;
        p += 1 + std::strlen(e.name);
        done = true;
        break;
      }
    if (!done && !rest.empty() && rest[0] == '#') {
      const bool hex = rest.size() > 1 && rest[1] == 'x';
      const char* digits = rest.c_str() + (hex ? 2 : 1);
      // Digits only: strtoul would also take a sign or white space first.
      const bool digit = hex ? std::isxdigit(static_cast<unsigned char>(*digits)) != 0
                             : std::isdigit(static_cast<unsigned char>(*digits)) != 0;
      char* stop = nullptr;
      const unsigned long c = digit ? std::strtoul(digits, &stop, hex ? 16 : 10) : 0;
      if (digit && *stop == ';') {
        append_utf8(&out, c);
        p += 1 + (stop - rest.c_str()) + 1;
        done = true;
      }
    }
    if (!done) out += *p++;
  }
  const std::size_t first = out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(" \t\r\n") + 1 - first);
}

std::string text_of(const xml_node* n) {
  return n ? decoded(n->value(), n->value_size()) : std::string();
}

std::string attribute_of(const xml_node* n, const char* name) {
  const rapidxml::xml_attribute<char>* a = n ? n->first_attribute(name) : nullptr;
  return a ? decoded(a->value(), a->value_size()) : std::string();
}

const xml_node* child(const xml_node* n, const char* name) {
  return n ? n->first_node(name) : nullptr;
}

bool number_in(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(*value);
}

// A whole number from |low| to |high| in the text of |n|.
bool whole_in(const xml_node* n, long low, long high, long* value) {
  double v;
  if (!number_in(text_of(n), &v) || v != std::floor(v) || v < static_cast<double>(low) ||
      v > static_cast<double>(high))
    return false;
  *value = static_cast<long>(v);
  return true;
}

// A part's bars as the file gives them: for each, the element with its
// number and the one holding its music (the same in a partwise file).
struct part_bars {
  const xml_node* element;  // <part>, or in a timewise file <score-part>
  std::string id;
  std::vector<const xml_node*> heads;
  std::vector<const xml_node*> bodies;
};

struct written_note {
  std::uint64_t at;      // ticks from the start of its bar
  std::uint64_t length;  // ticks
  int key;               // as it sounds
  int voice;
  bool tie_start;           // tied to the note after it
  bool tie_stop;            // tied to the note before it
  std::uint64_t early = 0;  // a grace note's ticks before |at|
};

struct written_tempo {
  std::uint64_t at;
  double bpm;  // quarter notes a minute
};

struct bar_marks {
  long number = 0;
  bool forward = false;       // a repeat starts here
  bool backward = false;      // a repeat goes back at its end
  int times = 0;              // plays of the passage, 0 when not given
  long written_times = 0;     // the times written, when more than are played
  std::uint32_t endings = 0;  // bit N when the bar belongs to ending N
  bool ending_ends = false;   // an ending ends with it
  // Jumps, taken at the bar's end, and their targets, each name with a
  // space after it so that an empty name is a name.
  bool dacapo = false;
  bool fine = false;  // the end, after a jump
  std::string segno, coda, dalsegno, tocoda;
  // The words of a jump written only in words, as the summary quotes them.
  std::string jump_words, tocoda_words;
};

// The name of a mark written only as a sign or in words, which a jump
// written only in words goes to: no name from a file is without its space.
const char* const unnamed_mark = "\x01";

struct written_bar {
  std::uint64_t length = 0;
  std::size_t notes_end = 0;  // its notes are those before this one in the part's
  std::size_t tempos_end = 0;
  bar_marks marks;
};

struct written_part {
  std::vector<written_note> notes;
  // The first notes of a two-note tremolo, until its second note comes, and
  // the ticks of each note the tremolo plays.
  std::vector<written_note> tremolo_from;
  std::uint64_t tremolo_piece = 0;
  // Grace notes played, until the note they come before; each its slot
  // (those of a chord share one) in |early|, counted from the first.
  std::vector<written_note> graces;
  std::vector<written_tempo> tempos;
  std::vector<written_bar> bars;
};

struct reader {
  std::string* text;
  const musicxml_options* options;
  musicxml_facts* facts;
  problem* why;
  std::uint64_t ticks = 1;        // a quarter note's: a multiple of every division
  std::uint64_t longest = 0;      // ticks a song may last
  std::size_t tremolo_notes = 0;  // played by the tremolos so far
};

// A tremolo on the note |n|: its type ("single", "start" or "stop") and the
// power of 2 that a quarter note is cut into for the notes it plays, the
// marks and the flags or beams of the note's type together (a quarter note
// with two marks plays sixteenths, and so does an eighth with one). 0 when
// the note has none, or one of no measure (no marks).
int tremolo_of(const xml_node* n, std::string* type) {
  const xml_node* t = nullptr;
  for (const xml_node* s = n->first_node("notations"); s && !t; s = s->next_sibling("notations"))
    for (const xml_node* o = s->first_node("ornaments"); o && !t; o = o->next_sibling("ornaments"))
      t = o->first_node("tremolo");
  long marks = 0;
  if (!t || !whole_in(t, 1, 8, &marks)) return 0;
  *type = attribute_of(t, "type");
  if (type->empty()) *type = "single";
  static const char* const flagged[] = {"eighth", "16th",  "32nd",  "64th",
                                        "128th",  "256th", "512th", "1024th"};
  const std::string written = text_of(child(n, "type"));
  int flags = 0;
  for (int i = 0; i < 8; ++i)
    if (written == flagged[i]) flags = i + 1;
  return static_cast<int>(marks) + flags;
}

// Refuses the file for |what|, at the element |n|.
bool fail(reader* r, const xml_node* n, const std::string& what) {
  return refuse(r->why, *r->text, n->name() - 1, what);
}

// A duration as written: a decimal number of divisions, its whole part
// (saturated at 2^64 - 1) and the digits after its point, trailing zeros
// dropped; false when the text is not one.
struct written_duration {
  std::uint64_t whole = 0;
  std::string fraction;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool duration_text(const std::string& text, written_duration* d) {
  std::size_t i = 0;
  std::size_t end = text.size();
  while (i < end && is_space(text[i])) ++i;
  while (end > i && is_space(text[end - 1])) --end;
  if (i < end && text[i] == '+') ++i;
  bool digits = false;
  *d = written_duration();
  for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    d->whole = d->whole > (UINT64_MAX - digit) / 10 ? UINT64_MAX : d->whole * 10 + digit;
  }
  if (i < end && text[i] == '.')
    for (++i; i < end && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
      d->fraction += text[i];
  while (!d->fraction.empty() && d->fraction.back() == '0') d->fraction.pop_back();
  return digits && i == end;
}

// The least number of parts a division must be cut into for |d| to be a
// whole number of them, or 0 when it is more than |finest|.
std::uint64_t parts_of_division(const written_duration& d) {
  // The fraction is F / 10^k; in lowest terms its denominator is
  // 2^k / gcd(F, 2^k) times 5^k / gcd(F, 5^k).
  const std::size_t k = d.fraction.size();
  if (k > 20) return 0;  // F ends in a digit other than 0: 2^k or 5^k parts at least
  std::uint64_t two_k = 1;
  std::uint64_t five_k = 1;
  for (std::size_t i = 0; i < k; ++i) {
    two_k *= 2;
    five_k *= 5;
  }
  std::uint64_t by_two = 0;  // F modulo 2^k and 5^k
  std::uint64_t by_five = 0;
  for (const char c : d.fraction) {
    by_two = (by_two * 10 + static_cast<std::uint64_t>(c - '0')) % two_k;
    by_five = (by_five * 10 + static_cast<std::uint64_t>(c - '0')) % five_k;
  }
  const std::uint64_t twos = two_k / std::gcd(by_two, two_k);
  const std::uint64_t fives = five_k / std::gcd(by_five, five_k);
  if (twos > finest || fives > finest || twos * fives > finest) return 0;
  return twos * fives;
}

// The ticks of the duration of |n| (a note, backup or forward): exact, as
// find_ticks() has made every duration a whole number of ticks.
bool duration_of(reader* r, const xml_node* n, long divisions, std::uint64_t* ticks) {
  const xml_node* d = child(n, "duration");
  written_duration written;
  if (!d || !duration_text(text_of(d), &written))
    return fail(r, d ? d : n, "a duration is needed, a number of divisions");
  if (divisions == 0) return fail(r, n, "a duration comes before the divisions are given");
  const std::uint64_t per_division = r->ticks / static_cast<std::uint64_t>(divisions);  // exact
  // The fraction's ticks, F * per_division / 10^k, digit by digit from the
  // last: each step's remainder is below a tick, and the whole is exact.
  std::uint64_t part = 0;
  for (std::size_t i = written.fraction.size(); i-- > 0;)
    part = (part + static_cast<std::uint64_t>(written.fraction[i] - '0') * per_division) / 10;
  if (written.whole > r->longest / per_division || written.whole * per_division + part > r->longest)
    return fail(r, d, "a duration longer than the song may be");
  *ticks = written.whole * per_division + part;
  return true;
}

// The tempo a <sound> element sets, in quarter notes a minute, or 0; the
// jumps and their targets it marks go to |marks|.
double sound_tempo(const xml_node* s, bar_marks* marks) {
  if (attribute_of(s, "dacapo") == "yes") marks->dacapo = true;
  if (s->first_attribute("fine")) marks->fine = true;
  if (s->first_attribute("segno")) marks->segno = attribute_of(s, "segno") + ' ';
  if (s->first_attribute("coda")) marks->coda = attribute_of(s, "coda") + ' ';
  if (s->first_attribute("dalsegno")) marks->dalsegno = attribute_of(s, "dalsegno") + ' ';
  if (s->first_attribute("tocoda")) marks->tocoda = attribute_of(s, "tocoda") + ' ';
  double bpm;
  return number_in(attribute_of(s, "tempo"), &bpm) && bpm > 0 ? bpm : 0;
}

// The jumps and marks a direction without a <sound> for them shows: a segno
// or coda sign, or words ("D.S. al Coda", "Da Capo al Fine", "To Coda",
// "Fine"), of any case, with or without dots and spaces.
void worded_marks(const xml_node* n, bar_marks* marks) {
  for (const xml_node* type = n->first_node("direction-type"); type;
       type = type->next_sibling("direction-type")) {
    if (type->first_node("segno") && marks->segno.empty()) marks->segno = unnamed_mark;
    if (type->first_node("coda") && marks->coda.empty()) marks->coda = unnamed_mark;
    for (const xml_node* w = type->first_node("words"); w; w = w->next_sibling("words")) {
      const std::string words = text_of(w);
      std::string squeezed;  // lower case, without dots and white space
      for (const char c : words)
        if (c != '.' && !is_space(c))
          squeezed += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      const auto starts = [&squeezed](const char* head) {
        const std::size_t size = std::strlen(head);
        return squeezed.compare(0, size, head) == 0 &&
               (squeezed.size() == size || squeezed.compare(size, 2, "al") == 0);
      };
      if (starts("dc") || starts("dacapo")) {
        marks->dacapo = true;
        marks->jump_words = words;
      } else if (starts("ds") || starts("dalsegno")) {
        marks->dalsegno = unnamed_mark;
        marks->jump_words = words;
      } else if (squeezed == "tocoda") {
        marks->tocoda = unnamed_mark;
        marks->tocoda_words = words;
      } else if (squeezed == "fine") {
        marks->fine = true;
      } else if (squeezed == "coda" && marks->coda.empty()) {
        marks->coda = unnamed_mark;
      } else if (squeezed == "segno" && marks->segno.empty()) {
        marks->segno = unnamed_mark;
      }
    }
  }
}

// The tempo a direction sets: its <sound>'s, else its metronome mark's.
double direction_tempo(const xml_node* n, bar_marks* marks) {
  double bpm = 0;
  bool jumps = false;  // whether a <sound> says how a jump or mark plays
  for (const xml_node* s = n->first_node("sound"); s; s = s->next_sibling("sound")) {
    for (const char* a : {"dacapo", "fine", "segno", "coda", "dalsegno", "tocoda"})
      jumps = jumps || s->first_attribute(a);
    const double set = sound_tempo(s, marks);
    if (bpm == 0) bpm = set;
  }
  if (!jumps) worded_marks(n, marks);
  if (bpm > 0) return bpm;
  static const struct {
    const char* unit;
    double quarters;
  } units[] = {{"whole", 4},    {"half", 2},    {"quarter", 1},
               {"eighth", 0.5}, {"16th", 0.25}, {"32nd", 0.125}};
  for (const xml_node* type = n->first_node("direction-type"); type;
       type = type->next_sibling("direction-type")) {
    const xml_node* m = child(type, "metronome");
    const xml_node* unit = child(m, "beat-unit");
    double per_minute;
    // A mark that sets one note value equal to another changes no tempo here.
    if (!unit || unit->next_sibling("beat-unit") ||
        !number_in(text_of(child(m, "per-minute")), &per_minute) || per_minute <= 0)
      continue;
    for (const auto& u : units)
      if (text_of(unit) == u.unit) {
        double quarters = u.quarters;
        for (const xml_node* dot = m->first_node("beat-unit-dot"); dot;
             dot = dot->next_sibling("beat-unit-dot"))
          quarters *= 1.5;
        return per_minute * quarters;
      }
  }
  return 0;
}

// The endings a barline's number names ("1", "1, 2", "1. 2."), as bits.
std::uint32_t endings_of(const std::string& numbers) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < numbers.size();) {
    if (numbers[i] < '0' || numbers[i] > '9') {
      ++i;
      continue;
    }
    long n = 0;  // held below 1000: all the digits are one number, past 31 or not
    for (; i < numbers.size() && numbers[i] >= '0' && numbers[i] <= '9'; ++i)
      if (n < 100) n = n * 10 + (numbers[i] - '0');
    if (n >= 1 && n <= 31) bits |= 1u << n;
  }
  return bits;
}

// The grace notes waiting in |part|, placed before |onset|: the last slot
// just before it, each a quarter note's 1/grace_part.
void place_graces(reader* r, std::uint64_t onset, written_part* part) {
  if (part->graces.empty()) return;
  const std::uint64_t slots = part->graces.back().early + 1;
  for (written_note g : part->graces) {
    g.early = (slots - g.early) * (r->ticks / grace_part);
    g.at = onset;
    g.length = r->ticks / grace_part;
    part->notes.push_back(g);
  }
  part->graces.clear();
}

// The key a note's pitch sounds, and its voice; a key of -1 (counted) for
// one beyond MIDI's keys. False when the file is refused.
bool read_pitch(reader* r, const xml_node* n, int transpose, long* key, long* voice) {
  const xml_node* pitch = n->first_node("pitch");
  const std::string step = text_of(child(pitch, "step"));
  static const char steps[] = "C D EF G A B";
  const char* at = step.size() == 1 ? std::strchr(steps, step[0]) : nullptr;
  long octave;
  if (!at || step[0] == ' ') return fail(r, pitch, "a pitch's step is one of A to G");
  if (!whole_in(child(pitch, "octave"), 0, 9, &octave))
    return fail(r, pitch, "a pitch's octave is a whole number from 0 to 9");
  double alter = 0;
  const xml_node* a = child(pitch, "alter");
  if (a && (!number_in(text_of(a), &alter) || std::fabs(alter) > 12))
    return fail(r, a, "an alteration is a number of semitones");
  *key = (octave + 1) * 12 + static_cast<long>(at - steps) + std::lround(alter) + transpose;
  if (*key < 0 || *key > 127) {
    ++r->facts->beyond;
    *key = -1;
    return true;
  }
  const xml_node* v = child(n, "voice");
  if (v && !whole_in(v, 1, 16, voice))
    return fail(r, v, "voice '" + shown(text_of(v)) + "': vok reads voices 1 to 16");
  return true;
}

bool read_note(reader* r, const xml_node* n, long divisions, int transpose, std::uint64_t* position,
               std::uint64_t* last_onset, written_part* part) {
  if (n->first_node("grace")) {
    if (!n->first_node("pitch")) return true;
    if (!r->options->grace || n->first_node("cue")) {
      ++r->facts->grace;
      return true;
    }
    long key = 0;
    long voice = 1;
    if (!read_pitch(r, n, transpose, &key, &voice)) return false;
    if (key < 0) return true;
    const std::uint64_t slot = part->graces.empty()     ? 0
                               : n->first_node("chord") ? part->graces.back().early
                                                        : part->graces.back().early + 1;
    part->graces.push_back(
        written_note{0, 0, static_cast<int>(key), static_cast<int>(voice), false, false, slot});
    return true;
  }
  std::uint64_t length;
  if (!duration_of(r, n, divisions, &length)) return false;
  std::uint64_t onset = *position;
  if (n->first_node("chord")) {
    onset = *last_onset;
  } else {
    *last_onset = *position;
    *position += length;
  }
  place_graces(r, onset, part);
  if (n->first_node("rest")) return true;
  if (n->first_node("cue")) {  // shown small for a player to follow, not played
    if (n->first_node("pitch")) ++r->facts->cue;
    return true;
  }
  if (n->first_node("unpitched")) {
    ++r->facts->unpitched;
    return true;
  }
  const xml_node* pitch = n->first_node("pitch");
  if (!pitch) return true;
  long key = 0;
  long voice = 1;
  if (!read_pitch(r, n, transpose, &key, &voice)) return false;
  if (key < 0) return true;
  written_note note{onset, length, static_cast<int>(key), static_cast<int>(voice), false, false};
  // A tie is marked for the sound (<tie>) and for the eye (<tied>); some
  // programs write only one of them.
  const auto mark_ties = [&note](const xml_node* first, const char* name) {
    for (const xml_node* t = first; t; t = t->next_sibling(name)) {
      const std::string type = attribute_of(t, "type");
      if (type == "start") note.tie_start = true;
      if (type == "stop") note.tie_stop = true;
    }
  };
  mark_ties(n->first_node("tie"), "tie");
  for (const xml_node* notations = n->first_node("notations"); notations;
       notations = notations->next_sibling("notations"))
    mark_ties(notations->first_node("tied"), "tied");
  // A tremolo is played as the notes it stands for: one note struck again
  // and again, or two in turn, each a quarter note's 1/2^N.
  std::string tremolo;
  const int power = tremolo_of(n, &tremolo);
  if (power == 0 || (tremolo != "single" && tremolo != "start" && tremolo != "stop")) {
    part->notes.push_back(note);
    return true;
  }
  const std::uint64_t piece = r->ticks >> power;  // find_ticks() has made it whole
  if (tremolo == "start") {
    if (!n->first_node("chord")) part->tremolo_from.clear();
    part->tremolo_from.push_back(note);
    part->tremolo_piece = piece;
    return true;
  }
  std::vector<written_note> first{note};  // what the odd pieces play, then the even
  std::uint64_t from = note.at;
  std::uint64_t to = note.at + note.length;
  if (tremolo == "stop") {
    first = part->tremolo_from;
    part->tremolo_from.clear();
    if (!first.empty()) from = std::min(from, first.front().at);
    if (first.empty()) first.push_back(note);
  }
  // Counted before any is made, so that a long note costs no more than a short.
  const std::uint64_t pieces = (to - from + piece - 1) / piece;
  const std::size_t room = most_tremolo_notes - r->tremolo_notes;
  if (pieces > room / first.size())  // pieces * first.size() > room, without overflow
    return fail(r, n,
                "the tremolos play more than " + std::to_string(most_tremolo_notes) + " notes");
  r->tremolo_notes += static_cast<std::size_t>(pieces) * first.size();
  for (std::uint64_t when = from, k = 0; when < to; when += piece, ++k) {
    const bool second = tremolo == "stop" && k % 2 == 1;
    for (const written_note& w : second ? std::vector<written_note>{note} : first) {
      written_note played = w;
      played.at = when;
      played.length = std::min(piece, to - when);
      played.tie_stop = w.tie_stop && when == from;
      played.tie_start = w.tie_start && when + piece >= to;
      part->notes.push_back(played);
    }
  }
  return true;
}

// The number of a bar as its remark gives it: the digits it starts with
// ("12" and "12a" are 12, a pickup bar's "0" is 0), or -1 when it starts
// with none ("X1", as some programs number a bar left out of the count).
long bar_number(const std::string& text) {
  long n = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    n = n > 99999999 ? n : n * 10 + (text[i] - '0');
  return i == 0 ? -1 : n;
}

// The first notes of a two-note tremolo whose second note has not come,
// played as written.
void flush_tremolo(written_part* part) {
  part->notes.insert(part->notes.end(), part->tremolo_from.begin(), part->tremolo_from.end());
  part->tremolo_from.clear();
}

// Reads the bars of one part.
bool read_part(reader* r, const part_bars& bars, written_part* part) {
  long divisions = 0;
  int transpose = 0;
  std::uint32_t ending = 0;  // the ending the bars belong to, until it ends
  std::uint64_t total = 0;
  for (std::size_t b = 0; b < bars.bodies.size(); ++b) {
    written_bar bar;
    std::uint64_t position = 0;
    std::uint64_t last_onset = 0;
    bar.marks.number = bar_number(attribute_of(bars.heads[b], "number"));
    bar.marks.endings = ending;
    for (const xml_node* c = bars.bodies[b]->first_node(); c; c = c->next_sibling()) {
      if (c->type() != rapidxml::node_element) continue;
      const std::string name(c->name(), c->name_size());
      if (name == "attributes") {
        // find_ticks() has read every <divisions>: each is a whole number in range.
        if (const xml_node* d = c->first_node("divisions"))
          whole_in(d, 1, static_cast<long>(finest), &divisions);
        if (const xml_node* t = c->first_node("transpose")) {
          long chromatic = 0;
          long octaves = 0;
          if (!whole_in(child(t, "chromatic"), -48, 48, &chromatic) ||
              (child(t, "octave-change") && !whole_in(child(t, "octave-change"), -4, 4, &octaves)))
            return fail(r, t, "a transposition gives its semitones, -48 to 48, and octaves");
          transpose = static_cast<int>(chromatic + 12 * octaves);
        }
      } else if (name == "note") {
        std::string tremolo;
        if (!c->first_node("chord") && (tremolo_of(c, &tremolo) == 0 || tremolo != "stop"))
          flush_tremolo(part);
        if (!read_note(r, c, divisions, transpose, &position, &last_onset, part)) return false;
      } else if (name == "backup" || name == "forward") {
        std::uint64_t length;
        if (!duration_of(r, c, divisions, &length)) return false;
        place_graces(r, position, part);
        if (name == "forward")
          position += length;
        else
          position = length > position ? 0 : position - length;
      } else if (name == "direction" || name == "sound") {
        const double bpm =
            name == "sound" ? sound_tempo(c, &bar.marks) : direction_tempo(c, &bar.marks);
        if (bpm > 0) part->tempos.push_back(written_tempo{position, bpm});
      } else if (name == "barline") {
        if (const xml_node* repeat = c->first_node("repeat")) {
          const std::string direction = attribute_of(repeat, "direction");
          if (direction == "forward") bar.marks.forward = true;
          if (direction == "backward") {
            bar.marks.backward = true;
            long times = 0;
            const std::string text = attribute_of(repeat, "times");
            if (!text.empty()) times = std::strtol(text.c_str(), nullptr, 10);
            bar.marks.times =
                static_cast<int>(std::clamp(times, 0L, static_cast<long>(most_repeat_plays)));
            if (times > most_repeat_plays) bar.marks.written_times = times;
          }
        }
        if (const xml_node* e = c->first_node("ending")) {
          const std::string type = attribute_of(e, "type");
          if (type == "start") ending = bar.marks.endings = endings_of(attribute_of(e, "number"));
          if (type == "stop" || type == "discontinue") {
            bar.marks.ending_ends = bar.marks.endings != 0;
            ending = 0;
          }
        }
      }
      bar.length = std::max(bar.length, position);
      if (position > r->longest) return fail(r, c, "the bar is longer than the song may be");
    }
    total += bar.length;
    if (total > r->longest)
      return fail(r, bars.heads[b],
                  "the song lasts longer than " + std::to_string(r->options->max_quarters) +
                      " quarter notes (--max-rows raises the limit)");
    flush_tremolo(part);
    place_graces(r, bar.length, part);
    bar.notes_end = part->notes.size();
    bar.tempos_end = part->tempos.size();
    part->bars.push_back(bar);
  }
  return true;
}

// The first bar whose mark |field| is |name| (any mark, for a jump written
// only in words), or npos.
std::size_t bar_marked(const std::vector<written_bar>& bars, std::string bar_marks::*field,
                       const std::string& name) {
  for (std::size_t i = 0; i < bars.size(); ++i)
    if (name == unnamed_mark ? !(bars[i].marks.*field).empty() : bars[i].marks.*field == name)
      return i;
  return std::string::npos;
}

// Notes for the summary that the jump in |words| of bar |bar| was taken.
void tell_worded(reader* r, const std::string& words, long bar) {
  if (words.empty()) return;
  std::string& told = r->facts->worded_jumps;
  told += (told.empty() ? "" : ", ") + std::string("'") + shown(words) + "' in bar " +
          std::to_string(bar);
}

// The bars of the first part in playing order: repeats taken as often as
// they say (twice, or once for each of their endings), each ending on its
// pass; then one da capo or dal segno, after which the repeats are played
// once, to their last ending, up to the fine or the jump to the coda.
bool playing_order(reader* r, const std::vector<written_bar>& bars, std::vector<std::size_t>* order,
                   const xml_node* root) {
  const std::uint64_t most = r->options->max_quarters;
  if (!r->options->repeats) {
    for (std::size_t i = 0; i < bars.size(); ++i) order->push_back(i);
    return true;
  }
  // Whether each bar of an ending belongs to one that repeats, which the
  // passes after a jump leave out.
  std::vector<bool> repeating(bars.size(), false);
  bool closes_repeating = false;
  for (std::size_t i = bars.size(); i-- > 0;) {
    const bar_marks& m = bars[i].marks;
    if (m.ending_ends) closes_repeating = m.backward;
    repeating[i] = m.endings != 0 && closes_repeating;
  }
  std::vector<int> played(bars.size(), 0);
  std::size_t section = 0;  // where a repeat goes back to
  int pass = 1;
  bool came_back = false;
  bool jumped = false;   // after the da capo or dal segno
  bool to_coda = false;  // after the jump to the coda
  for (std::size_t i = 0; i < bars.size();) {
    const bar_marks& m = bars[i].marks;
    if (m.forward && !came_back) {
      section = i;
      pass = 1;
    }
    came_back = false;
    if (m.endings != 0 && (jumped ? repeating[i] : pass > 31 || (m.endings & (1u << pass)) == 0)) {
      ++i;
      continue;
    }
    order->push_back(i);
    if (order->size() > most)
      return fail(r, root, "the repeats would play more bars than vok reads");
    bool done = m.ending_ends;
    if (m.backward && !jumped) {
      int times = m.times;
      if (times == 0) {
        times = 2;
        for (int e = 2; e <= 31; ++e)
          if (m.endings & (1u << e)) times = e + 1;
      }
      if (played[i] + 1 < times) {
        ++played[i];
        ++pass;
        i = section;
        came_back = true;
        continue;
      }
      done = true;
    }
    if (done) {
      std::fill(played.begin() + static_cast<std::ptrdiff_t>(std::min(section, i)),
                played.begin() + static_cast<std::ptrdiff_t>(i + 1), 0);
      section = i + 1;
      pass = 1;
    }
    if (jumped && m.fine) break;
    std::size_t next = i + 1;
    if (jumped && !to_coda && !m.tocoda.empty()) {
      next = bar_marked(bars, &bar_marks::coda, m.tocoda);
      if (next == std::string::npos) r->facts->jumps = true;
      if (next != std::string::npos) tell_worded(r, m.tocoda_words, m.number);
      to_coda = true;
    } else if (!jumped && (m.dacapo || !m.dalsegno.empty())) {
      next = m.dacapo ? 0 : bar_marked(bars, &bar_marks::segno, m.dalsegno);
      if (next == std::string::npos) r->facts->jumps = true;
      if (next != std::string::npos) tell_worded(r, m.jump_words, m.number);
      jumped = true;
    }
    if (next == std::string::npos) next = i + 1;  // a jump to no mark is not taken
    if (next != i + 1) {
      section = next;
      pass = 1;
    }
    i = next;
  }
  return true;
}

// The parts, in the order of the file, and their bars; each found by its
// id through a map, so that many parts cost no more than many bars.
bool find_parts(reader* r, const xml_node* root, bool timewise, std::vector<part_bars>* parts) {
  const xml_node* list = child(root, "part-list");
  if (!timewise) {
    for (const xml_node* p = root->first_node("part"); p; p = p->next_sibling("part")) {
      part_bars bars{p, attribute_of(p, "id"), {}, {}};
      for (const xml_node* m = p->first_node("measure"); m; m = m->next_sibling("measure")) {
        bars.heads.push_back(m);
        bars.bodies.push_back(m);
      }
      parts->push_back(std::move(bars));
    }
  } else {
    std::map<std::string, std::size_t> listed;  // the first part of each id
    for (const xml_node* s = child(list, "score-part"); s; s = s->next_sibling("score-part")) {
      parts->push_back(part_bars{s, attribute_of(s, "id"), {}, {}});
      listed.emplace(parts->back().id, parts->size() - 1);
    }
    for (const xml_node* m = root->first_node("measure"); m; m = m->next_sibling("measure"))
      for (const xml_node* p = m->first_node("part"); p; p = p->next_sibling("part")) {
        const std::string id = attribute_of(p, "id");
        const auto found = listed.find(id);
        if (found == listed.end())
          return fail(r, p, "part '" + shown(id) + "' is not in the part list");
        (*parts)[found->second].heads.push_back(m);
        (*parts)[found->second].bodies.push_back(p);
      }
  }
  if (parts->empty()) return fail(r, root, "the score has no parts");
  std::map<std::string, std::string> names;  // of each id, the last given
  for (const xml_node* s = child(list, "score-part"); s; s = s->next_sibling("score-part"))
    names[attribute_of(s, "id")] = text_of(child(s, "part-name"));
  for (const part_bars& p : *parts) {
    const auto name = names.find(p.id);
    r->facts->parts.push_back(
        musicxml_part{p.id, name == names.end() ? std::string() : name->second});
    if (p.bodies.size() != parts->front().bodies.size())
      return fail(r, p.element,
                  "part '" + shown(p.id) + "' has " + std::to_string(p.bodies.size()) +
                      (p.bodies.size() == 1 ? " bar" : " bars") + " and part '" +
                      shown(parts->front().id) + "' has " +
                      std::to_string(parts->front().bodies.size()));
  }
  return true;
}

// The ticks of a quarter note: the least common multiple of every division,
// fine enough that every duration is a whole number of ticks (a duration of
// 0.5 at 1 division a quarter note needs 2 ticks).
bool find_ticks(reader* r, const std::vector<part_bars>& parts) {
  const std::string most = std::to_string(finest);
  for (const part_bars& p : parts) {
    std::uint64_t divisions = 0;  // as read_part() takes them, bar by bar
    for (const xml_node* body : p.bodies)
      for (const xml_node* c = body->first_node(); c; c = c->next_sibling()) {
        if (c->type() != rapidxml::node_element) continue;
        const std::string name(c->name(), c->name_size());
        if (name == "attributes") {
          for (const xml_node* d = c->first_node("divisions"); d;
               d = d->next_sibling("divisions")) {
            long value;
            if (!whole_in(d, 1, static_cast<long>(finest), &value))
              return fail(r, d, "divisions are a whole number from 1 to " + most);
            if (d == c->first_node("divisions")) divisions = static_cast<std::uint64_t>(value);
            r->ticks = std::lcm(r->ticks, static_cast<std::uint64_t>(value));
            if (r->ticks > finest)
              return fail(r, d, "the divisions have no common multiple up to " + most);
          }
        } else if (name == "note" || name == "backup" || name == "forward") {
          if (r->options->grace && name == "note" && c->first_node("grace")) {
            r->ticks = std::lcm(r->ticks, std::uint64_t{grace_part});
            if (r->ticks > finest)
              return fail(r, c,
                          "the grace notes and divisions have no common multiple up to " + most);
            continue;
          }
          std::string tremolo;
          if (const int power = name == "note" ? tremolo_of(c, &tremolo) : 0) {
            r->ticks = std::lcm(r->ticks, std::uint64_t{1} << power);
            if (r->ticks > finest)
              return fail(r, c, "the tremolo and divisions have no common multiple up to " + most);
          }
          written_duration written;
          const xml_node* d = child(c, "duration");
          if (divisions == 0 || !d || !duration_text(text_of(d), &written) ||
              written.fraction.empty())
            continue;  // read_part() tells what is wrong, if anything is
          const std::uint64_t parts_needed = parts_of_division(written);
          r->ticks = parts_needed == 0 ? finest + 1 : std::lcm(r->ticks, divisions * parts_needed);
          if (r->ticks > finest)
            return fail(r, d, "the durations and divisions have no common multiple up to " + most);
        }
      }
  }
  return true;
}

// Counts the note |w| in its track's |info|.
void note_in(const written_note& w, song_track* info) {
  info->channels = static_cast<std::uint16_t>(info->channels | (1u << (w.voice - 1)));
  ++info->notes;
  info->lowest = info->lowest < 0 ? w.key : std::min(info->lowest, w.key);
  info->highest = std::max(info->highest, w.key);
}

// Lays the parts' notes and tempos out in playing order into |song|.
void lay_out(reader* r, const std::vector<written_part>& parts,
             const std::vector<std::size_t>& order, song_data* song) {
  std::vector<std::uint64_t> starts;  // of each bar played
  std::uint64_t tick = 0;
  for (const std::size_t b : order) {
    starts.push_back(tick);
    std::uint64_t length = 0;
    for (const written_part& p : parts) length = std::max(length, p.bars[b].length);
    song->bars.push_back(song_bar{tick, parts[0].bars[b].marks.number});
    tick += length;
  }
  struct tempo_at {
    std::uint64_t tick;
    double bpm;
  };
  std::vector<tempo_at> tempos;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const written_part& part = parts[p];
    song_track info;
    info.name = r->facts->parts[p].name;
    // The last note of each voice and key, and whether a tie starts from it.
    // A note tied at either end to the one before it in its voice, of its
    // key and starting where that one ends (give or take tie_slack), goes on
    // sounding: a tie from a passage's last note holds into the first bar
    // again after a repeat, and one into the first ending holds into the
    // second ending as well, though each is written once. A note that ends a
    // tie and has none to end in its own voice ends one of another voice, as
    // notation programs let a tie cross voices; a note of another voice
    // without a tie leaves a voice's tie alone.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    constexpr std::size_t voices_keys = std::size_t{16} * 128;
    std::vector<std::size_t> last(voices_keys, none);
    std::vector<bool> tie_from(voices_keys, false);
    const std::uint64_t slack = r->ticks / tie_slack;
    // The notes of each voice that started last (a chord's, together), whose
    // time a grace note after them takes.
    std::vector<std::size_t> recent[16];
    const auto meets = [&song, slack](std::size_t before, std::uint64_t onset) {
      if (before == none) return false;
      const std::uint64_t end = song->notes[before].end();
      return onset >= song->notes[before].onset &&
             (onset > end ? onset - end : end - onset) <= slack;
    };
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t b = order[k];
      const std::size_t first_note = b == 0 ? 0 : part.bars[b - 1].notes_end;
      for (std::size_t i = first_note; i < part.bars[b].notes_end; ++i) {
        const written_note& w = part.notes[i];
        const std::uint64_t onset = starts[k] + w.at;
        if (w.early > 0) {  // a grace note, in the time of the notes of its voice sounding then
          if (w.early > onset) {
            ++r->facts->grace_early;
            continue;
          }
          const std::uint64_t at = onset - w.early;
          for (const std::size_t before : recent[w.voice - 1]) {
            song_note& n = song->notes[before];
            if (n.onset < at && n.end() > at) n.length = static_cast<std::uint32_t>(at - n.onset);
          }
          song->notes.push_back(
              song_note{at, static_cast<std::uint32_t>(w.length), static_cast<std::uint8_t>(w.key),
                        static_cast<std::uint8_t>(w.voice), static_cast<std::uint16_t>(p + 1)});
          note_in(w, &info);
          continue;
        }
        const std::size_t own =
            static_cast<std::size_t>(w.voice - 1) * 128 + static_cast<std::size_t>(w.key);
        std::size_t joined = none;
        if ((w.tie_stop || tie_from[own]) && meets(last[own], onset)) joined = own;
        for (std::size_t v = 0; v < 16 && joined == none && w.tie_stop; ++v) {
          const std::size_t other = v * 128 + static_cast<std::size_t>(w.key);
          if (other != own && tie_from[other] && meets(last[other], onset)) joined = other;
        }
        if (joined != none) {
          song_note& n = song->notes[last[joined]];
          const std::uint64_t end = std::max<std::uint64_t>(n.end(), onset + w.length);
          n.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - n.onset, UINT32_MAX));
          tie_from[joined] = false;
          last[own] = last[joined];
          tie_from[own] = w.tie_start;
          continue;
        }
        tie_from[own] = w.tie_start;
        last[own] = song->notes.size();
        std::vector<std::size_t>& group = recent[w.voice - 1];
        if (!group.empty() && song->notes[group.back()].onset < onset) group.clear();
        group.push_back(song->notes.size());
        song->notes.push_back(song_note{
            onset, static_cast<std::uint32_t>(std::min<std::uint64_t>(w.length, UINT32_MAX)),
            static_cast<std::uint8_t>(w.key), static_cast<std::uint8_t>(w.voice),
            static_cast<std::uint16_t>(p + 1)});
        note_in(w, &info);
      }
      const std::size_t first_tempo = b == 0 ? 0 : part.bars[b - 1].tempos_end;
      for (std::size_t i = first_tempo; i < part.bars[b].tempos_end; ++i)
        tempos.push_back(tempo_at{starts[k] + part.tempos[i].at, part.tempos[i].bpm});
    }
    song->tracks.push_back(info);
  }
  std::stable_sort(song->notes.begin(), song->notes.end(),
                   [](const song_note& a, const song_note& b) {
                     return a.onset != b.onset ? a.onset < b.onset : a.track < b.track;
                   });
  // One tempo for each time, the first part's where parts differ.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const tempo_at& a, const tempo_at& b) { return a.tick < b.tick; });
  for (const tempo_at& t : tempos) {
    if (!song->tempos.empty() && song->tempos.back().tick == t.tick) continue;
    const double microseconds = std::round(60000000.0 / t.bpm);
    if (microseconds < 1 || microseconds > 16777215) continue;
    song->tempos.push_back(song_tempo{t.tick, static_cast<std::uint32_t>(microseconds)});
  }
}

}  // namespace

bool looks_like_xml(const char* data, std::size_t size) {
  if (utf16_of(data, size) != utf16_order::none) return true;
  std::size_t i = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  while (i < size && std::strchr(" \t\r\n", data[i]) && data[i] != '\0') ++i;
  return i < size && data[i] == '<';
}

bool read_musicxml(std::string& text, const musicxml_options& options, song_data* song,
                   musicxml_facts* facts, problem* why) {
  *song = song_data();
  *facts = musicxml_facts();
  // On the heap: the document holds its first 64 KiB of nodes in itself,
  // more than the page's whole stack.
  const auto document = std::make_unique<rapidxml::xml_document<char>>();
  if (!parse_xml(text, document.get(), why)) return false;
  const xml_node* root = document->first_node();
  const std::string kind = root ? std::string(root->name(), root->name_size()) : "";
  if (kind != "score-partwise" && kind != "score-timewise") {
    why->message =
        root ? "XML, but not MusicXML: its root is <" + shown(kind) + ">, not <score-partwise>"
             : "XML without any element";
    return false;
  }
  reader r{&text, &options, facts, why, 1, 0};
  std::vector<part_bars> parts;
  if (!find_parts(&r, root, kind == "score-timewise", &parts) || !find_ticks(&r, parts))
    return false;
  r.longest = options.max_quarters * r.ticks;
  std::vector<written_part> written(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p)
    if (!read_part(&r, parts[p], &written[p])) return false;
  std::vector<std::size_t> order;
  if (!playing_order(&r, written[0].bars, &order, root)) return false;
  // What the repeats play, checked before it is laid out.
  std::uint64_t total = 0;
  std::size_t notes = 0;
  for (const std::size_t b : order) {
    std::uint64_t length = 0;
    for (const written_part& p : written) {
      length = std::max(length, p.bars[b].length);
      notes += p.bars[b].notes_end - (b == 0 ? 0 : p.bars[b - 1].notes_end);
    }
    total += length;
    if (total > r.longest)
      return fail(&r, root,
                  "with its repeats the song lasts longer than " +
                      std::to_string(options.max_quarters) +
                      " quarter notes (--max-rows raises the limit)");
    if (notes > options.max_notes)
      return fail(&r, root,
                  "with its repeats the song plays more than " + std::to_string(options.max_notes) +
                      " notes");
  }
  song->format = 1;
  song->division = static_cast<int>(r.ticks);
  song->origin = song_origin::notated_score;
  std::string title = text_of(child(child(root, "work"), "work-title"));
  if (title.empty()) title = text_of(child(root, "movement-title"));
  song->title = title;
  for (const xml_node* c = child(child(root, "identification"), "creator"); c;
       c = c->next_sibling("creator"))
    if (attribute_of(c, "type") == "composer") {
      song->composer = text_of(c);
      break;
    }
  lay_out(&r, written, order, song);
  if (options.repeats)
    for (const written_bar& bar : written[0].bars)
      if (bar.marks.written_times > 0 && facts->capped_repeats++ == 0) {
        facts->capped_bar = bar.marks.number;
        facts->capped_times = bar.marks.written_times;
      }
  facts->bars = static_cast<long>(order.size());
  facts->written_bars = static_cast<long>(written[0].bars.size());
  return true;
}

bool score_path_of_container(std::string& container, std::string* path, problem* why) {
  const auto document = std::make_unique<rapidxml::xml_document<char>>();
  if (!parse_xml(container, document.get(), why)) {
    // The place is in the container, not in the file read: said in words.
    why->message = "META-INF/container.xml, " + reading_words(*why);
    why->line = why->column = why->end_column = 0;
    return false;
  }
  const xml_node* rootfile =
      child(child(child(document.get(), "container"), "rootfiles"), "rootfile");
  for (; rootfile; rootfile = rootfile->next_sibling("rootfile")) {
    const std::string type = attribute_of(rootfile, "media-type");
    if (type.empty() || type == "application/vnd.recordare.musicxml+xml") {
      *path = attribute_of(rootfile, "full-path");
      if (!path->empty()) return true;
    }
  }
  why->message = "META-INF/container.xml names no MusicXML score";
  return false;
}
