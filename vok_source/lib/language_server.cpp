#include "language_server.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check.h"
#include "checked_text.h"
#include "conversion.h"
#include "fixes.h"
#include "lsp_framing.h"
#include "note_names.h"
#include "platform_files.h"
#include "roll_output.h"
#include "score_walker.h"
#include "strip_profile.h"
#include "transpose.h"

using json = nlohmann::json;

namespace {

constexpr std::uint64_t largest_position = 2147483647;  // a line or character: 2^31 - 1
constexpr std::size_t most_diagnostics = 1000;          // problems published of a document
const strip_profile usual_strip;                        // whose comb's limit is checked

struct server {
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  bool utf8 = false;  // positions in bytes, not UTF-16 code units
  bool initialized = false;
  bool shut_down = false;
  bool exiting = false;                           // the client said exit
  std::map<std::string, checked_text> documents;  // by URI, with their problems
};

// Parameters that the protocol's types do not allow, for a -32602 answer.
struct bad_parameters {
  std::string what;
};

std::string text_of(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void send_body(server* s, const std::string& body) {
  std::fprintf(s->out, "Content-Length: %zu\r\n\r\n", body.size());
  std::fwrite(body.data(), 1, body.size(), s->out);
  std::fflush(s->out);
}

void send(server* s, const json& message) { send_body(s, text_of(message)); }

// Where a result's text goes: counted first, for the header, then written.
struct result_writer {
  std::FILE* out = nullptr;  // none while counting
  std::size_t bytes = 0;
  void put(const char* text, std::size_t size) {
    bytes += size;
    if (out) std::fwrite(text, 1, size, out);
  }
  void put(const std::string& text) { put(text.data(), text.size()); }
  void put(const char* text) { put(text, std::strlen(text)); }
};

// Answers request |id| with the result that |write| writes to a result_writer,
// which it is called twice to do, so that no copy of the result is made.
template <class Write>
void reply_with(server* s, const json& id, const Write& write) {
  const std::string head = "{\"jsonrpc\":\"2.0\",\"id\":" + text_of(id) + ",\"result\":";
  result_writer counter;
  write(&counter);
  std::fprintf(s->out, "Content-Length: %zu\r\n\r\n", head.size() + counter.bytes + 1);
  result_writer writer;
  writer.out = s->out;
  writer.put(head);
  write(&writer);
  writer.put("}");
  std::fflush(s->out);
}

void reply(server* s, const json& id, const json& result) {
  const std::string text = text_of(result);
  reply_with(s, id, [&text](result_writer* w) { w->put(text); });
}

void fail(server* s, const json& id, int code, const std::string& text) {
  send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

// Where the lines of a text start: as the client counts them, where LF, CR LF
// and a lone CR each end a line, and as the check does, where LF alone does.
struct line_starts {
  std::vector<std::size_t> client;
  std::vector<std::size_t> checked;
};

line_starts starts_of(const std::string& text) {
  line_starts starts;
  starts.client.push_back(0);
  starts.checked.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      starts.client.push_back(i + 1);
      starts.checked.push_back(i + 1);
    } else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
      starts.client.push_back(i + 1);
    }
  }
  return starts;
}

// Where the text of line |l| of |starts| ends, before its line end: LF, CR LF,
// or (for the client's lines) a lone CR.
std::size_t end_of_line(const std::string& text, const std::vector<std::size_t>& starts,
                        std::size_t l) {
  if (l + 1 >= starts.size()) return text.size();
  std::size_t end = starts[l + 1] - 1;
  if (text[end] == '\n' && end > starts[l] && text[end - 1] == '\r') --end;
  return end;
}

// The text of the check's line |l| (from 0) as the check reads it: up to its
// line end or a CR, which cuts the line.
std::string checked_line(const std::string& text, const line_starts& starts, std::size_t l) {
  const std::size_t start = starts.checked[l];
  const std::size_t end = end_of_line(text, starts.checked, l);
  const char* const from = text.data();
  return text.substr(
      start, static_cast<std::size_t>(std::find(from + start, from + end, '\r') - from) - start);
}

// The client's line and character of byte |offset| of |text|; an offset
// within a line end is the end of its line.
struct client_position {
  std::size_t line = 0;
  std::size_t character = 0;
};

client_position client_position_at(const server& s, const std::string& text,
                                   const line_starts& starts, std::size_t offset) {
  const auto after = std::upper_bound(starts.client.begin(), starts.client.end(), offset);
  client_position p;
  p.line = static_cast<std::size_t>(after - starts.client.begin()) - 1;
  const std::size_t start = starts.client[p.line];
  const std::size_t end = std::min(offset, end_of_line(text, starts.client, p.line));
  p.character = end - start;
  if (!s.utf8) {
    p.character = 0;
    for (std::size_t i = start; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte
      p.character += c >= 0xF0 ? 2 : 1;
    }
  }
  return p;
}

json position_at(const server& s, const std::string& text, const line_starts& starts,
                 std::size_t offset) {
  const client_position p = client_position_at(s, text, starts, offset);
  return {{"line", p.line}, {"character", p.character}};
}

// The byte offset in |text| of the check's line |line| and byte |column| (both
// from 1), each kept within the text.
std::size_t offset_of_checked(const std::string& text, const line_starts& starts, long line,
                              long column) {
  const std::size_t l = static_cast<std::size_t>(std::max(
                            1L, std::min(line, static_cast<long>(starts.checked.size())))) -
                        1;
  const std::size_t start = starts.checked[l];
  const std::size_t end = end_of_line(text, starts.checked, l);
  return start + std::min(end - start, static_cast<std::size_t>(std::max(0L, column - 1)));
}

json position_of(const server& s, const std::string& text, const line_starts& starts, long line,
                 long column) {
  return position_at(s, text, starts, offset_of_checked(text, starts, line, column));
}

// A position's line or character, which the protocol has as an integer from
// 0 to 2^31 - 1.
std::size_t position_field(const json& position, const char* name) {
  const json& value = position.at(name);
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > largest_position)
    throw bad_parameters{std::string("a position's ") + name + " is not a whole number from 0 to " +
                         std::to_string(largest_position)};
  return value.get<std::size_t>();
}

// The line of a protocol position, whose character is checked too.
std::size_t position_line(const json& position) {
  position_field(position, "character");
  return position_field(position, "line");
}

// The byte offset of |character| (as the client counts them) in the line of
// |text| from |start| to |end|, kept within the line.
std::size_t byte_in_line(const server& s, const std::string& text, std::size_t start,
                         std::size_t end, std::size_t character) {
  if (s.utf8) return start + std::min(character, end - start);
  std::size_t units = 0;
  std::size_t i = start;
  while (i < end && units < character) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return std::min(i, end);
}

// The byte offset in |text| of a protocol position, kept within its line and
// the text; |past| tells a line after the last.
std::size_t offset_of(const server& s, const std::string& text, const line_starts& starts,
                      const json& position, bool* past = nullptr) {
  const std::size_t line = position_field(position, "line");
  const std::size_t character = position_field(position, "character");
  if (past) *past = line >= starts.client.size();
  if (line >= starts.client.size()) return text.size();
  return byte_in_line(s, text, starts.client[line], end_of_line(text, starts.client, line),
                      character);
}

// The byte offset in the text of |t| of a protocol position. Where no CR
// stands alone, the client's lines are the check's, and their starts are
// found from the ones its blocks keep; elsewhere from all the line ends.
std::size_t offset_in(const server& s, const checked_text& t, const json& position) {
  if (t.lone_crs > 0) return offset_of(s, t.text, starts_of(t.text), position);
  const std::size_t line = position_field(position, "line");
  const std::size_t character = position_field(position, "character");
  const std::size_t start = line_offset(t, static_cast<long>(line) + 1);
  if (start >= t.text.size()) return t.text.size();
  std::size_t end = t.text.find('\n', start);
  if (end == std::string::npos) end = t.text.size();
  if (end > start && t.text[end - 1] == '\r') --end;
  return byte_in_line(s, t.text, start, end, character);
}

std::vector<problem> problems_of(const checked_text& t) {
  std::vector<problem> found;
  text_problems(t, static_cast<std::size_t>(-1), &found);
  return found;
}

constexpr long line_end = std::numeric_limits<long>::max();  // a column past every line's end

json range_of(const server& s, const std::string& text, const line_starts& starts,
              const problem& p) {
  if (p.line == 0)
    return {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}};
  const long end_column = p.column == 0 ? line_end : std::max(p.end_column, p.column + 1);
  return {{"start", position_of(s, text, starts, p.line, p.column == 0 ? 1 : p.column)},
          {"end", position_of(s, text, starts, p.line, end_column)}};
}

// The length of the UTF-8 sequence of a character at the start of |bytes|
// (|size| of them), 0 where none starts there whole.
std::size_t utf8_length(const unsigned char* bytes, std::size_t size) {
  const unsigned char c = bytes[0];
  const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
  if (n == 0 || n > size) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((bytes[i] & 0xC0) != 0x80) return 0;
  // Neither overlong, nor a surrogate, nor past U+10FFFF.
  if ((c == 0xE0 && bytes[1] < 0xA0) || (c == 0xED && bytes[1] >= 0xA0) ||
      (c == 0xF0 && bytes[1] < 0x90) || (c == 0xF4 && bytes[1] >= 0x90))
    return 0;
  return n;
}

// A message of the check as the editor shows the file: the \xNN escapes of
// bytes past ASCII that make whole UTF-8 characters given as those
// characters, the rest (control characters, a character cut by a token's
// end) left escaped.
std::string as_editor_shows(const std::string& message) {
  if (message.find("\\x") == std::string::npos) return message;
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (std::size_t i = 0; i < message.size();) {
    // A run of escapes, read as the bytes they stand for.
    std::vector<unsigned char> run;
    std::size_t j = i;
    while (j + 4 <= message.size() && message[j] == '\\' && message[j + 1] == 'x' &&
           hex(message[j + 2]) >= 0 && hex(message[j + 3]) >= 0) {
      run.push_back(static_cast<unsigned char>(hex(message[j + 2]) * 16 + hex(message[j + 3])));
      j += 4;
    }
    if (run.empty()) {
      out += message[i++];
      continue;
    }
    for (std::size_t k = 0; k < run.size();) {
      const std::size_t n = utf8_length(run.data() + k, run.size() - k);
      if (n > 0) {
        out.append(reinterpret_cast<const char*>(run.data() + k), n);
        k += n;
      } else {
        out += message.substr(i + 4 * k, 4);
        ++k;
      }
    }
    i = j;
  }
  return out;
}

json diagnostic(const server& s, const std::string& text, const line_starts& starts,
                const problem& p) {
  const int level = p.kind == severity::error ? 1 : p.kind == severity::warning ? 2 : 3;
  return {{"code", p.code},
          {"range", range_of(s, text, starts, p)},
          {"severity", level},
          {"source", "vok"},
          {"message", as_editor_shows(p.message)}};
}

// Where a problem stands for the client: the lines (from 0) and characters
// of the start and the end of its range.
struct span {
  std::size_t start_line = 0, start = 0;
  std::size_t end_line = 0, end = 0;
};

// The characters, as the client counts them, from |from| up to |to| of |text|.
std::size_t characters(const server& s, const std::string& text, std::size_t from, std::size_t to) {
  if (s.utf8) return to - from;
  std::size_t units = 0;
  for (std::size_t i = from; i < to; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The problems of a document in the order they are published, with the
// start of the line each is on found from the one before.
struct line_cursor {
  const checked_text& t;
  long line = 0;  // the line found last, from 1; 0 before the first
  std::size_t offset = 0;
  line_starts starts;  // all the line starts, where a CR stands alone
};

// The span of |p| in the text of |c.t|. Where no CR stands alone, the
// client's lines are the check's, found from the line starts its blocks
// keep; elsewhere each end is placed from all the line ends.
span span_in(const server& s, line_cursor* c, const problem& p) {
  const checked_text& t = c->t;
  if (p.line == 0) return span{};
  const long end_column = p.column == 0 ? line_end : std::max(p.end_column, p.column + 1);
  const long start_column = p.column == 0 ? 1 : p.column;
  if (t.lone_crs > 0) {
    if (c->starts.client.empty()) c->starts = starts_of(t.text);
    const client_position from = client_position_at(
        s, t.text, c->starts, offset_of_checked(t.text, c->starts, p.line, start_column));
    const client_position to = client_position_at(
        s, t.text, c->starts, offset_of_checked(t.text, c->starts, p.line, end_column));
    return span{from.line, from.character, to.line, to.character};
  }
  const long line = std::max(1L, std::min(p.line, line_count(t)));
  if (c->line > 0 && line >= c->line && line - c->line <= block_lines) {
    for (; c->line < line; ++c->line) c->offset = t.text.find('\n', c->offset) + 1;
  } else {
    c->offset = line_offset(t, line);
    c->line = line;
  }
  std::size_t end = t.text.find('\n', c->offset);
  if (end == std::string::npos) end = t.text.size();
  if (end > c->offset && t.text[end - 1] == '\r') --end;
  const std::size_t length = end - c->offset;
  const auto at = [length](long column) {
    return std::min(length, static_cast<std::size_t>(std::max(0L, column - 1)));
  };
  const auto l = static_cast<std::size_t>(line - 1);
  return span{l, characters(s, t.text, c->offset, c->offset + at(start_column)), l,
              characters(s, t.text, c->offset, c->offset + at(end_column))};
}

// |text| as a JSON string, added to |out|.
void add_json_string(std::string* out, const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      *out += text_of(json(text));
      return;
    }
  *out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static const char digits[] = "0123456789abcdef";
      *out += "\\u00";
      *out += digits[(c >> 4) & 0xF];
      *out += digits[c & 0xF];
    } else {
      *out += c;
    }
  }
  *out += '"';
}

// A diagnostic as JSON text, added to |out|.
void add_diagnostic(std::string* out, const problem& p, const span& at) {
  const int level = p.kind == severity::error ? 1 : p.kind == severity::warning ? 2 : 3;
  *out += "{\"code\":";
  add_json_string(out, p.code);
  *out += ",\"message\":";
  add_json_string(out, as_editor_shows(p.message));
  *out += ",\"range\":{\"end\":{\"character\":" + std::to_string(at.end) +
          ",\"line\":" + std::to_string(at.end_line) +
          "},\"start\":{\"character\":" + std::to_string(at.start) +
          ",\"line\":" + std::to_string(at.start_line) +
          "}},\"severity\":" + std::to_string(level) + ",\"source\":\"vok\"}";
}

// |n| with a comma between each three digits: "12,345".
std::string grouped(long n) {
  std::string digits = std::to_string(n);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// Sends the problems of the document |uri|: the first most_diagnostics of
// them, and then one that counts the rest. The message is written as text,
// as the JSON of many diagnostics would take much longer to build.
void publish(server* s, const std::string& uri) {
  std::string body =
      "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\","
      "\"params\":{\"diagnostics\":[";
  const auto found = s->documents.find(uri);
  if (found != s->documents.end()) {
    const checked_text& t = found->second;
    std::vector<problem> first;
    const long all = text_problems(t, most_diagnostics + 1, &first);
    line_cursor cursor{t, 0, 0, {}};
    for (std::size_t k = 0; k < first.size() && k < most_diagnostics; ++k) {
      if (k > 0) body += ',';
      add_diagnostic(&body, first[k], span_in(*s, &cursor, first[k]));
    }
    if (first.size() > most_diagnostics) {
      // The rest only counted, at the place of the first of them.
      problem more = first[most_diagnostics];
      const long rest = all - static_cast<long>(most_diagnostics);
      more.kind = severity::note;
      more.code = "more-problems";
      more.message = "and " + grouped(rest) + " more problem" + (rest == 1 ? "" : "s");
      body += ',';
      add_diagnostic(&body, more, span_in(*s, &cursor, more));
    }
  }
  body += "],\"uri\":";
  add_json_string(&body, uri);
  body += "}}";
  send_body(s, body);
}

// The text edits of a fix; the whole-file fixes as edits too.
json edits_of(const server& s, const std::string& text, const line_starts& starts,
              const std::vector<edit>& fix) {
  json edits = json::array();
  for (const edit& e : fix) {
    if (e.line > 0 && e.line <= static_cast<long>(starts.checked.size())) {
      edits.push_back({{"range",
                        {{"start", position_of(s, text, starts, e.line, e.column)},
                         {"end", position_of(s, text, starts, e.line, e.end_column)}}},
                       {"newText", e.text}});
    } else if (e.line == 0 && e.text == "lone CR") {
      // Each CR that ends a line alone made a line feed.
      for (std::size_t l = 1; l < starts.client.size(); ++l) {
        const std::size_t cr = starts.client[l] - 1;
        if (text[cr] != '\r') continue;
        edits.push_back({{"range",
                          {{"start", position_at(s, text, starts, cr)},
                           {"end", position_at(s, text, starts, cr + 1)}}},
                         {"newText", "\n"}});
      }
    } else if (e.line == 0 && e.text == "END") {
      const json at = position_at(s, text, starts, text.size());
      const bool ended = !text.empty() && text.back() == '\n';
      edits.push_back(
          {{"range", {{"start", at}, {"end", at}}}, {"newText", ended ? "END\n" : "\nEND\n"}});
    }
  }
  return edits;
}

// |bytes| between single quotes as an editor shows the file: each byte as
// it is (the JSON writer marks what is not UTF-8), control characters and
// DEL as \xNN.
std::string as_shown(const std::string& bytes) {
  std::string text = "'";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) {
      static const char digits[] = "0123456789ABCDEF";
      text += "\\x";
      text += digits[b >> 4];
      text += digits[b & 0xF];
    } else {
      text += c;
    }
  }
  return text + "'";
}

// The bytes that edit |e| of the check's lines replaces in |text|.
std::string replaced_by(const std::string& text, const line_starts& starts, const edit& e) {
  const std::size_t from = offset_of_checked(text, starts, e.line, e.column);
  const std::size_t to = std::max(from, offset_of_checked(text, starts, e.line, e.end_column));
  return text.substr(from, to - from);
}

// A code action's title: what the fix of |p| does, in a few words.
std::string action_title(const std::string& text, const line_starts& starts, const problem& p) {
  const edit& e = p.fix.front();
  if (e.line == 0) return e.text == "END" ? "Add the END line" : "End the lines with LF";
  if (std::strcmp(p.code, "byte-order-mark") == 0) return "Remove the byte order mark";
  bool removals = true;
  for (const edit& f : p.fix) removals = removals && f.text.empty() && f.line > 0;
  const std::string first = replaced_by(text, starts, e);
  if (p.fix.size() > 1 && removals)
    return "Remove " + as_shown(first) + " " + std::to_string(p.fix.size()) + " times";
  if (p.fix.size() == 2 && e.text.empty() && p.fix[1].text == first)
    return "Move " + as_shown(first) + " to line " + std::to_string(p.fix[1].line);
  if (e.text.empty())
    return first.find_first_not_of(' ') == std::string::npos
               ? (first.size() == 1 ? "Remove the blank" : "Remove the blanks")
               : "Remove " + as_shown(first);
  if (first.empty())
    return e.text == "\t" ? "Start a remark with a tab" : "Insert " + as_shown(e.text);
  const bool blanks = first.find_first_not_of(' ') == std::string::npos;
  return "Write " + as_shown(e.text) + " for " +
         (!blanks             ? as_shown(first)
          : first.size() == 1 ? "the blank"
                              : "the blanks");
}

// Whether a code action of |kind| is among those the client asks for (all
// when it names none).
bool asked_for(const json& params, const std::string& kind) {
  const json context = params.value("context", json::object());
  if (!context.is_object() || !context.contains("only") || !context["only"].is_array()) return true;
  for (const json& k : context["only"]) {
    if (!k.is_string()) continue;
    const std::string& only = k.get_ref<const std::string&>();
    if (kind == only || kind.compare(0, only.size() + 1, only + ".") == 0) return true;
  }
  return false;
}

// The edits that make |text| into |mended| between the offsets |from| and
// |to| of the one and |mended_from| and |mended_to| of the other: the
// bytes between their common start and end, widened to whole characters
// and line ends, as one edit (none where they are the same).
void add_changed(const server& s, const std::string& text, const line_starts& starts,
                 std::size_t from, std::size_t to, const std::string& mended,
                 std::size_t mended_from, std::size_t mended_to, json* edits) {
  while (from < to && mended_from < mended_to && text[from] == mended[mended_from]) {
    ++from;
    ++mended_from;
  }
  while (to > from && mended_to > mended_from && text[to - 1] == mended[mended_to - 1]) {
    --to;
    --mended_to;
  }
  if (from == to && mended_from == mended_to) return;
  const auto inside = [&text](std::size_t at) {
    return at > 0 && at < text.size() &&
           ((text[at - 1] == '\r' && text[at] == '\n') ||
            (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  };
  // The bytes kept in common are the same in both: widening by them keeps
  // the two ranges alike.
  while (inside(from)) {
    --from;
    --mended_from;
  }
  while (inside(to)) {
    ++to;
    ++mended_to;
  }
  edits->push_back(
      {{"range",
        {{"start", position_at(s, text, starts, from)}, {"end", position_at(s, text, starts, to)}}},
       {"newText", mended.substr(mended_from, mended_to - mended_from)}});
}

// The starts of the lines of |text| cut after each LF, and its size last.
std::vector<std::size_t> lf_lines(const std::string& text) {
  std::vector<std::size_t> at{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') at.push_back(i + 1);
  if (at.back() != text.size()) at.push_back(text.size());
  return at;
}

// The text edits that make |text| into |mended|: the lines alike at the
// start and the end kept, the lines between changed one for one where there
// are as many of them, else as one edit.
json edits_between(const server& s, const std::string& text, const std::string& mended) {
  json edits = json::array();
  if (text == mended) return edits;
  const line_starts starts = starts_of(text);
  const std::vector<std::size_t> a = lf_lines(text);
  const std::vector<std::size_t> b = lf_lines(mended);
  const auto same = [&](std::size_t i, std::size_t j) {
    return a[i + 1] - a[i] == b[j + 1] - b[j] &&
           text.compare(a[i], a[i + 1] - a[i], mended, b[j], b[j + 1] - b[j]) == 0;
  };
  const std::size_t lines = a.size() - 1;
  const std::size_t mended_lines = b.size() - 1;
  std::size_t head = 0;
  while (head < lines && head < mended_lines && same(head, head)) ++head;
  std::size_t tail = 0;
  while (tail < lines - head && tail < mended_lines - head &&
         same(lines - 1 - tail, mended_lines - 1 - tail))
    ++tail;
  if (lines == mended_lines) {
    for (std::size_t i = head; i < lines - tail; ++i)
      add_changed(s, text, starts, a[i], a[i + 1], mended, b[i], b[i + 1], &edits);
  } else {
    add_changed(s, text, starts, a[head], a[lines - tail], mended, b[head], b[mended_lines - tail],
                &edits);
  }
  return edits;
}

// The edits that make the text of |t| what vok check --fix makes it.
json fix_all_edits(const server& s, const checked_text& t) {
  std::string mended = t.text;
  long made = 0;
  mend_text(&mended, usual_strip, &made);
  return edits_between(s, t.text, mended);
}

json formatting(server* s, const json& params) {
  const auto found = s->documents.find(params.at("textDocument").value("uri", ""));
  if (found == s->documents.end()) return json::array();
  return fix_all_edits(*s, found->second);
}

json code_actions(server* s, const json& params) {
  json actions = json::array();
  const std::string uri = params.at("textDocument").value("uri", "");
  const std::size_t first = position_line(params.at("range").at("start"));
  const std::size_t last = position_line(params.at("range").at("end"));
  const auto found = s->documents.find(uri);
  if (found == s->documents.end()) return actions;
  const std::string& text = found->second.text;
  const line_starts starts = starts_of(text);
  bool fixable = false;
  const bool quickfixes = asked_for(params, "quickfix");
  for (const problem& p : problems_of(found->second)) {
    if (p.fix.empty()) continue;
    fixable = true;
    if (!quickfixes) break;
    const json d = diagnostic(*s, text, starts, p);
    const auto line = d["range"]["start"]["line"].get<std::size_t>();
    if (p.line != 0 && (line < first || line > last)) continue;
    const json edits = edits_of(*s, text, starts, p.fix);
    if (edits.empty()) continue;
    actions.push_back({{"title", action_title(text, starts, p)},
                       {"kind", "quickfix"},
                       {"diagnostics", json::array({d})},
                       {"edit", {{"changes", {{uri, edits}}}}}});
  }
  if (fixable && asked_for(params, "source.fixAll")) {
    const json edits = fix_all_edits(*s, found->second);
    if (!edits.empty())
      actions.push_back({{"title", "Fix all that vok check --fix mends"},
                         {"kind", "source.fixAll"},
                         {"edit", {{"changes", {{uri, edits}}}}}});
  }
  return actions;
}

// Where the `bar N` remark of the line of |text| from |start| up to |end|
// is: |*bar| its first byte, |*bar_end| just past its number; false when the
// line has none (after its tab, at its start or after a blank).
bool bar_remark(const std::string& text, std::size_t start, std::size_t end, std::size_t* bar,
                std::size_t* bar_end) {
  const char* const from = text.data();
  const std::size_t tab =
      static_cast<std::size_t>(std::find(from + start, from + end, '\t') - from);
  if (tab == end) return false;
  static const char word[] = "bar ";
  *bar = static_cast<std::size_t>(std::search(from + tab, from + end, word, word + 4) - from);
  if (*bar == end || (*bar != tab + 1 && text[*bar - 1] != ' ')) return false;
  std::size_t digits = *bar + 4;
  while (digits < end && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  *bar_end = digits;
  return digits > *bar + 4;
}

// The conversion's line (the reader's chunk, so that the rest of a line past
// 998 characters is a line of its own) of |text| that holds byte |offset|,
// on the check's line |target| (from 0, the header), found by walking the
// score up to it: where it starts, its text as the check reads it (up to its
// line end or a CR, within the chunk), its kind, and the TRANSPOSE amount in
// force and the rows before it. An empty last line, which the conversion
// never reads, is a note line after the rest.
struct chunk_place {
  walked_kind kind = walked_kind::notes;
  std::size_t start = 0;
  std::string line;
  int amount = 0;        // in force before the line
  int after_amount = 0;  // once it is read: what a TRANSPOSE line leaves
  bool bad_transpose = false;
  long row = 0;  // rows before it
};

chunk_place place_of(const std::string& text, const line_starts& starts, std::size_t target,
                     std::size_t offset) {
  chunk_place p;
  p.start = starts.checked[target];
  p.kind = target == 0 ? walked_kind::header : walked_kind::notes;
  bool found = false;
  int amount = 0;
  long rows = 0;
  bool ended = false;
  const std::unique_ptr<score_walker> w(new score_walker);
  start_walk_bytes(w.get(), text.data(), text.size());
  walked_line l;
  while (walk_line(w.get(), &l)) {
    const std::size_t start = starts.checked[static_cast<std::size_t>(l.line - 1)] +
                              static_cast<std::size_t>(l.column - 1);
    if (start > offset) break;
    if (static_cast<std::size_t>(l.line - 1) == target) {
      found = true;
      p.kind = l.kind;
      p.start = start;
      p.amount = amount;
      p.after_amount = l.amount;
      p.bad_transpose = l.bad_transpose;
      p.row = rows;
    }
    amount = l.amount;
    if (l.kind == walked_kind::notes) rows = l.row + 1;
    ended = w->ended;
  }
  if (!found) {
    if (ended) p.kind = walked_kind::after_end;
    p.amount = p.after_amount = amount;
    p.row = rows;
  }
  const std::size_t end =
      std::min(p.start + chunk_length, end_of_line(text, starts.checked, target));
  const char* const from = text.data();
  p.line = text.substr(
      p.start,
      static_cast<std::size_t>(std::find(from + p.start, from + end, '\r') - from) - p.start);
  return p;
}

std::string signed_amount(int amount) { return (amount > 0 ? "+" : "") + std::to_string(amount); }

json hover(server* s, const json& params) {
  const json& position = params.at("position");
  position_line(position);
  const auto found = s->documents.find(params.at("textDocument").value("uri", ""));
  if (found == s->documents.end()) return nullptr;
  const std::string& text = found->second.text;
  const line_starts starts = starts_of(text);
  bool past = false;
  const std::size_t offset = offset_of(*s, text, starts, position, &past);
  if (past) return nullptr;
  // The check's line of the position, and its byte there.
  const auto after = std::upper_bound(starts.checked.begin(), starts.checked.end(), offset);
  const auto target = static_cast<std::size_t>(after - starts.checked.begin()) - 1;
  const auto shown_as = [](const std::string& value) -> json {
    return {{"contents", {{"kind", "plaintext"}, {"value", value}}}};
  };
  const chunk_place place = place_of(text, starts, target, offset);
  if (place.kind == walked_kind::header) {
    const std::string& header = place.line;
    if (offset > header.size()) return nullptr;  // past a CR that cuts it
    const std::size_t tab = std::min(header.find('\t'), header.size());
    if (offset >= tab && tab < header.size())
      return shown_as("A remark after the header's tab: not copied into the roll file");
    if (is_end_line(header.c_str()))
      return shown_as("The header reads END: the score ends here, and the roll has no rows");
    return shown_as("The header, copied into the roll file as it stands: " +
                    as_shown(header.substr(0, std::min<std::size_t>(tab, line_size - 1))));
  }
  if (place.kind == walked_kind::after_end) return nullptr;
  const int amount = place.amount;
  const long row = place.row;
  const std::string& line = place.line;
  const std::size_t line_start = place.start;
  if (offset - line_start > line.size()) return nullptr;  // past a CR that cuts it
  std::string shown;
  const std::size_t notes = std::min(line.find('\t'), line.size());
  if (place.kind == walked_kind::end) {
    shown = "END: the score ends here, after row " + std::to_string(row);
  } else if (place.kind != walked_kind::transpose && offset - line_start >= notes &&
             (notes < line.size() || notes == 0)) {
    // A remark, or a line without notes.
    std::size_t bar = 0;
    std::size_t digits = 0;
    const std::string at_row = "row " + std::to_string(row + 1);
    if (bar_remark(text, line_start, line_start + line.size(), &bar, &digits) && offset >= bar &&
        offset <= digits)
      shown = text.substr(bar, digits - bar) + " begins at " + at_row;
    else if (notes == line.size())
      shown = "A beat of rest: " + at_row;
    else
      shown = notes == 0 ? "A remark, not read: this line is a beat of rest, " + at_row
                         : "A remark, not read: the notes before it are " + at_row;
  } else if (place.kind == walked_kind::transpose) {
    shown = !place.bad_transpose ? "TRANSPOSE: the lines below sound " +
                                       signed_amount(place.after_amount) + " semitones"
                                 : "TRANSPOSE: the amount stays " + signed_amount(amount);
  } else {
    const std::size_t at = offset - line_start;
    const std::size_t start = at / token_length * token_length;
    if (start + token_length > notes) return nullptr;
    char token[token_length + 1] = {line[start], line[start + 1], line[start + 2], '\0'};
    const std::string written(token);
    if (written == "xxx") {
      shown = "'xxx': this row's notes so far are taken back; row " + std::to_string(row + 1);
    } else {
      char sharp[token_length + 1];
      std::memcpy(sharp, token, sizeof sharp);
      doTranspose(sharp, 0);
      doTranspose(token, amount);
      const int k = note_index(token);
      if (note_number(sharp) == not_a_note_name) return nullptr;
      shown = "'" + written + "'" + (written != sharp ? std::string(" (") + sharp + ")" : "");
      if (amount != 0) shown += " at TRANSPOSE " + signed_amount(amount);
      shown += k >= 0
                   ? std::string(" sounds as ") + note_table[k] + ", row " + std::to_string(row + 1)
                   : std::string(", which is outside G-1 to C-4");
    }
  }
  return {{"contents", {{"kind", "plaintext"}, {"value", shown}}}};
}

json completion_item(const std::string& label, int kind, const std::string& detail,
                     const std::string& sort, const json& range) {
  return {{"label", label},
          {"kind", kind},
          {"detail", detail},
          {"sortText", sort},
          {"textEdit", {{"range", range}, {"newText", label}}}};
}

// What may be written at a position of a note line: each note that sounds
// within G-1 to C-4 under the TRANSPOSE in force there, and at the line's
// start TRANSPOSE, and END; each replacing what is typed of its token.
json completion(server* s, const json& params) {
  const auto none = [] { return json{{"isIncomplete", false}, {"items", json::array()}}; };
  const json& position = params.at("position");
  position_line(position);
  const auto found = s->documents.find(params.at("textDocument").value("uri", ""));
  if (found == s->documents.end()) return none();
  const std::string& text = found->second.text;
  const line_starts starts = starts_of(text);
  bool past = false;
  const std::size_t offset = offset_of(*s, text, starts, position, &past);
  if (past) return none();
  const auto after = std::upper_bound(starts.checked.begin(), starts.checked.end(), offset);
  const auto target = static_cast<std::size_t>(after - starts.checked.begin()) - 1;
  const chunk_place before = place_of(text, starts, target, offset);
  if (before.kind == walked_kind::header || before.kind == walked_kind::after_end) return none();
  const std::string& line = before.line;
  const std::size_t at = offset - before.start;
  if (at > std::min(line.find('\t'), line.size())) return none();  // in a remark, or past a CR
  const std::size_t start = at / token_length * token_length;
  if (start > 0 && before.kind == walked_kind::transpose) return none();
  const json range = {{"start", position_at(*s, text, starts, before.start + start)},
                      {"end", position_at(*s, text, starts, offset)}};
  json items = json::array();
  for (int k = -before.amount; k < note_count - before.amount; ++k) {
    if (k + before.amount < 0) continue;
    const std::string name = token_name_of(k);
    if (name.empty()) continue;
    const std::string sounds = note_table[k + before.amount];
    char sort[16];
    std::snprintf(sort, sizeof sort, "0%02d", k + before.amount);
    items.push_back(completion_item(name, 12,
                                    before.amount == 0 ? "a note"
                                                       : "sounds as " + sounds + " at TRANSPOSE " +
                                                             signed_amount(before.amount),
                                    sort, range));
  }
  if (start == 0) {
    items.push_back(completion_item(
        "TRANSPOSE,", 14, "the lines below sound shifted by an amount from -20 to 20", "1", range));
    items.push_back(completion_item("END", 14, "the end of the score", "2", range));
  }
  return {{"isIncomplete", false}, {"items", items}};
}

// Writes the bar remarks of |text| as symbols: each a few dozen bytes, and
// nothing kept of one when the next is written.
void write_symbols(const server& s, const std::string& text, const line_starts& starts,
                   result_writer* w) {
  w->put("[");
  bool first = true;
  for (std::size_t l = 1; l < starts.checked.size(); ++l) {
    const std::size_t start = starts.checked[l];
    const std::size_t end = end_of_line(text, starts.checked, l);
    std::size_t bar = 0;
    std::size_t digits = 0;
    if (!bar_remark(text, start, end, &bar, &digits)) continue;
    const client_position from_start = client_position_at(s, text, starts, start);
    const client_position to_end = client_position_at(s, text, starts, end);
    char range[160];
    const int size = std::snprintf(
        range, sizeof range,
        "{\"start\":{\"line\":%zu,\"character\":%zu},\"end\":{\"line\":%zu,\"character\":%zu}}",
        from_start.line, from_start.character, to_end.line, to_end.character);
    w->put(first ? "{\"name\":\"" : ",{\"name\":\"");
    w->put(text.data() + bar, digits - bar);
    w->put("\",\"kind\":15,\"range\":");
    w->put(range, static_cast<std::size_t>(size));
    w->put(",\"selectionRange\":");
    w->put(range, static_cast<std::size_t>(size));
    w->put("}");
    first = false;
  }
  w->put("]");
}

// One of the check's lines as the conversion reads it, with what stands
// before it.
enum class line_kind { notes, transpose, end, after_end };
struct line_view {
  std::size_t line = 0;  // the check's line, from 0 (the header)
  std::string text;      // as the check reads it: up to its line end or a CR
  line_kind kind = line_kind::notes;
  int amount = 0;  // the TRANSPOSE amount in force on it
  long row = 0;    // its row, from 1, on a note line; the rows before it elsewhere
  long bar = 0;    // the number of the last `bar N` remark up to it, 0 before one
};

// Calls |visit| with each of the check's lines after the header, in order,
// up to line |last| (not included): each line read once, its kind, row and
// amount those of the conversion's first line on it (score_walker.h; a line
// past 998 characters holds more than one), and the rows of the others
// counted after it. The empty line after the last line feed, which the
// conversion never reads, is not visited.
template <class Visit>
void walk_lines(const std::string& text, const line_starts& starts, std::size_t last,
                const Visit& visit) {
  last = std::min(last, starts.checked.size());
  const std::size_t length = last < starts.checked.size() ? starts.checked[last] : text.size();
  const std::unique_ptr<score_walker> w(new score_walker);
  start_walk_bytes(w.get(), text.data(), length);
  line_view v;
  walked_line l;
  long rows = 0;
  std::size_t seen = 0;  // the check's line visited last
  while (walk_line(w.get(), &l)) {
    const auto at = static_cast<std::size_t>(l.line - 1);
    if (l.kind == walked_kind::notes) rows = l.row + 1;
    if (at == 0 || at == seen) {
      v.amount = l.amount;
      continue;
    }
    seen = at;
    v.line = at;
    v.text = checked_line(text, starts, at);
    std::size_t bar = 0;
    std::size_t digits = 0;
    if (bar_remark(text, starts.checked[at], end_of_line(text, starts.checked, at), &bar, &digits))
      v.bar = std::atol(text.substr(bar + 4, std::min<std::size_t>(digits - bar - 4, 9)).c_str());
    v.kind = l.kind == walked_kind::after_end   ? line_kind::after_end
             : l.kind == walked_kind::end       ? line_kind::end
             : l.kind == walked_kind::transpose ? line_kind::transpose
                                                : line_kind::notes;
    v.row = rows;
    visit(v);
    v.amount = l.amount;
  }
}

// The bars as folding ranges: from each line with a `bar N` remark to the
// line before the next, or before END.
json folding_ranges(const server& s, const std::string& text, const line_starts& starts) {
  json ranges = json::array();
  std::size_t open = 0;  // the client's line of the bar open, and 1 more; 0 with none
  const auto close = [&](std::size_t next) {
    const std::size_t line = client_position_at(s, text, starts, next).line;
    if (open > 0 && line > open)
      ranges.push_back({{"startLine", open - 1}, {"endLine", line - 1}, {"kind", "region"}});
    open = 0;
  };
  bool done = false;
  walk_lines(text, starts, starts.checked.size(), [&](const line_view& v) {
    if (done) return;
    std::size_t bar = 0;
    std::size_t digits = 0;
    const std::size_t start = starts.checked[v.line];
    if (v.kind == line_kind::end || v.kind == line_kind::after_end) {
      close(start);
      done = true;
    } else if (bar_remark(text, start, end_of_line(text, starts.checked, v.line), &bar, &digits)) {
      close(start);
      open = client_position_at(s, text, starts, start).line + 1;
    }
  });
  if (!done && open > 0) {
    // To the last line that is not empty.
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    const std::size_t line = client_position_at(s, text, starts, end).line;
    if (line + 1 > open)
      ranges.push_back({{"startLine", open - 1}, {"endLine", line}, {"kind", "region"}});
  }
  return ranges;
}

// The names of the notes that the note line |v| sounds, as the conversion
// makes its row ("" where a token is not known).
std::string sounding(const line_view& v, bool* known) {
  char line[line_size + 2] = {};
  const std::size_t notes = std::min(v.text.find('\t'), v.text.size());
  std::memcpy(line, v.text.data(), std::min<std::size_t>(notes, line_size - 1));
  char row[row_length];
  char written[token_length + 1];
  *known = apply_note_line(line, v.amount, row, written) < 0;
  std::string names;
  if (!*known) return names;
  for (int k = 0; k < note_count; ++k)
    if (row[note_character[k]] & note_bit[k])
      names += (names.empty() ? "" : " ") + std::string(note_table[k]);
  return names;
}

// The inlay hints of the client's lines |first| to |last|: at the end of
// each note line its row and bar, and under a TRANSPOSE the notes it sounds.
json inlay_hints(server* s, const json& params) {
  json hints = json::array();
  const auto found = s->documents.find(params.at("textDocument").value("uri", ""));
  const std::size_t first = position_line(params.at("range").at("start"));
  const std::size_t last = position_line(params.at("range").at("end"));
  if (found == s->documents.end()) return hints;
  const std::string& text = found->second.text;
  const line_starts starts = starts_of(text);
  // The check's lines that start on the client's lines asked for: no
  // further than the client's last line.
  const std::size_t end = last + 1 >= starts.client.size() ? text.size() : starts.client[last + 1];
  const std::size_t stop = static_cast<std::size_t>(
      std::lower_bound(starts.checked.begin(), starts.checked.end(), end) - starts.checked.begin());
  walk_lines(text, starts, stop, [&](const line_view& v) {
    if (v.kind != line_kind::notes) return;
    const std::size_t start = starts.checked[v.line];
    if (client_position_at(*s, text, starts, start).line < first) return;
    std::string label = "row " + std::to_string(v.row);
    if (v.bar > 0) label += ", bar " + std::to_string(v.bar);
    if (v.amount != 0) {
      bool known = false;
      const std::string notes = sounding(v, &known);
      if (known) label += notes.empty() ? ": sounds nothing" : ": sounds " + notes;
    }
    hints.push_back(
        {{"position", position_at(*s, text, starts, end_of_line(text, starts.checked, v.line))},
         {"label", label},
         {"paddingLeft", true}});
  });
  return hints;
}

// The legend of the semantic tokens, in the order of their numbers.
const char* const token_types[] = {"enumMember", "operator", "keyword", "number",
                                   "comment",    "label",    "rest"};
enum token_type {
  note_token,
  clear_token,
  keyword_token,
  number_token,
  remark_token,
  bar_token,
  rest_token
};
const char* const token_modifiers[] = {"deprecated"};  // a note outside G-1 to C-4

// Semantic tokens as the protocol packs them, each relative to the one
// before; written as they are found, twice (counted, then written).
struct token_packer {
  const server& s;
  const std::string& text;
  result_writer* w;
  std::size_t line = 0;  // the client's line, character and byte of the last token
  std::size_t character = 0;
  std::size_t byte = 0;
  bool first = true;
  // A token of the bytes from |from| up to |to| on the client's line
  // |client_line|, which starts at byte |client_start|; the tokens of a line
  // come in order, each counted on from the one before.
  void put(std::size_t client_line, std::size_t client_start, std::size_t from, std::size_t to,
           int type, int modifiers = 0) {
    if (to <= from) return;
    const bool same = !first && client_line == line;
    const std::size_t at = same ? character + characters(s, text, byte, from)
                                : characters(s, text, client_start, from);
    char numbers[120];
    const int size = std::snprintf(numbers, sizeof numbers, "%s%zu,%zu,%zu,%d,%d", first ? "" : ",",
                                   client_line - line, at - (same ? character : 0),
                                   characters(s, text, from, to), type, modifiers);
    w->put(numbers, static_cast<std::size_t>(size));
    first = false;
    line = client_line;
    character = at;
    byte = from;
  }
};

// Writes the semantic tokens of the check's lines that start on the
// client's lines |first| to |last|.
void write_tokens(const server& s, const std::string& text, const line_starts& starts,
                  std::size_t first, std::size_t last, result_writer* w) {
  w->put("{\"data\":[");
  token_packer pack{s, text, w};
  const std::size_t end = last + 1 >= starts.client.size() ? text.size() : starts.client[last + 1];
  const std::size_t stop = static_cast<std::size_t>(
      std::lower_bound(starts.checked.begin(), starts.checked.end(), end) - starts.checked.begin());
  walk_lines(text, starts, stop, [&](const line_view& v) {
    if (v.kind == line_kind::after_end) return;
    const std::size_t start = starts.checked[v.line];
    const client_position place = client_position_at(s, text, starts, start);
    if (place.line < first) return;
    const std::size_t line_start = start;  // a line of the check starts one of the client's
    const auto put = [&](std::size_t from, std::size_t to, int type, int modifiers = 0) {
      pack.put(place.line, line_start, start + from, start + to, type, modifiers);
    };
    const std::size_t notes = std::min(v.text.find('\t'), v.text.size());
    if (v.kind == line_kind::end) {
      put(0, 3, keyword_token);
    } else if (v.kind == line_kind::transpose) {
      put(0, 9, keyword_token);
      std::size_t from = 10;
      while (from < notes && v.text[from] == ' ') ++from;
      std::size_t to = from;
      if (to < notes && (v.text[to] == '-' || v.text[to] == '+')) ++to;
      while (to < notes && std::isdigit(static_cast<unsigned char>(v.text[to]))) ++to;
      if (to > from && std::isdigit(static_cast<unsigned char>(v.text[to - 1])))
        put(from, to, number_token);
    } else if (notes == 0 && v.text.size() > 0) {
      put(0, 1, rest_token);
    } else {
      // The notes the conversion reads: no more than a line's 127 characters.
      const std::size_t read = std::min<std::size_t>(notes, line_size - 1);
      for (std::size_t i = 0; i + token_length <= read; i += token_length) {
        char token[token_length + 1] = {v.text[i], v.text[i + 1], v.text[i + 2], '\0'};
        if (std::strcmp(token, "xxx") == 0) {
          put(i, i + 3, clear_token);
          continue;
        }
        char sharp[token_length + 1];
        std::memcpy(sharp, token, sizeof sharp);
        doTranspose(sharp, 0);
        if (note_number(sharp) == not_a_note_name) continue;
        doTranspose(token, v.amount);
        put(i, i + 3, note_token, note_index(token) >= 0 ? 0 : 1);
      }
    }
    // The remark after the tab, with its `bar N` apart.
    if (notes < v.text.size()) {
      const std::size_t after = end_of_line(text, starts.checked, v.line);
      std::size_t remark_end = after;
      for (std::size_t i = start + notes; i < after; ++i)
        if (text[i] == '\r') {
          remark_end = i;
          break;
        }
      std::size_t bar = 0;
      std::size_t digits = 0;
      const std::size_t from = start + notes + (v.kind == line_kind::notes && notes == 0 ? 1 : 0);
      if (bar_remark(text, start, remark_end, &bar, &digits)) {
        pack.put(place.line, line_start, from, bar, remark_token);
        pack.put(place.line, line_start, bar, digits, bar_token);
        pack.put(place.line, line_start, digits, remark_end, remark_token);
      } else {
        pack.put(place.line, line_start, from, remark_end, remark_token);
      }
    }
  });
  w->put("]}");
}

// Applies one change of didChange, a range replaced or the whole text, and
// checks again what it changed.
void change(server* s, checked_text* text, const json& c) {
  if (!c.contains("range")) {
    set_text(text, c.value("text", ""));
    return;
  }
  const std::size_t from = offset_in(*s, *text, c.at("range").at("start"));
  const std::size_t to = std::max(from, offset_in(*s, *text, c.at("range").at("end")));
  replace_text(text, from, to, c.value("text", ""));
}

json capabilities(server* s, const json& params) {
  const json offered = params.contains("capabilities") && params["capabilities"].is_object()
                           ? params.at("capabilities")
                                 .value("general", json::object())
                                 .value("positionEncodings", json::array())
                           : json::array();
  for (const json& e : offered)
    if (e == "utf-8") s->utf8 = true;
  return {{"capabilities",
           {{"positionEncoding", s->utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll"}}}},
            {"documentFormattingProvider", true},
            {"completionProvider", json::object()},
            {"foldingRangeProvider", true},
            {"inlayHintProvider", true},
            {"semanticTokensProvider",
             {{"legend", {{"tokenTypes", token_types}, {"tokenModifiers", token_modifiers}}},
              {"full", true},
              {"range", true}}},
            {"hoverProvider", true},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "vok"}, {"version", "1.1"}}}};
}

// The handlers of the methods, each given the message's id (null for a
// notification) and its parameters; a request's handler answers it.

void take_initialize(server* s, const json& id, const json& params) {
  reply(s, id, capabilities(s, params));
  s->initialized = true;
}

void take_shutdown(server* s, const json& id, const json& /*params*/) {
  s->shut_down = true;
  reply(s, id, nullptr);
}

void take_exit(server* s, const json& /*id*/, const json& /*params*/) { s->exiting = true; }

void take_did_open(server* s, const json& /*id*/, const json& params) {
  const std::string uri = params.at("textDocument").at("uri");
  checked_text& text = s->documents[uri];
  text.profile = &usual_strip;
  set_text(&text, params.at("textDocument").value("text", ""));
  publish(s, uri);
}

void take_did_change(server* s, const json& /*id*/, const json& params) {
  const std::string uri = params.at("textDocument").at("uri");
  checked_text& text = s->documents[uri];
  text.profile = &usual_strip;
  for (const json& c : params.value("contentChanges", json::array())) change(s, &text, c);
  publish(s, uri);
}

void take_did_close(server* s, const json& /*id*/, const json& params) {
  const std::string uri = params.at("textDocument").at("uri");
  s->documents.erase(uri);
  publish(s, uri);
}

void take_code_action(server* s, const json& id, const json& params) {
  reply(s, id, code_actions(s, params));
}

void take_formatting(server* s, const json& id, const json& params) {
  reply(s, id, formatting(s, params));
}

void take_completion(server* s, const json& id, const json& params) {
  reply(s, id, completion(s, params));
}

void take_folding_range(server* s, const json& id, const json& params) {
  const auto found = s->documents.find(params.at("textDocument").value("uri", ""));
  reply(s, id,
        found == s->documents.end()
            ? json::array()
            : folding_ranges(*s, found->second.text, starts_of(found->second.text)));
}

void take_inlay_hint(server* s, const json& id, const json& params) {
  reply(s, id, inlay_hints(s, params));
}

// The text of the document that |params| names, empty where none is open.
const std::string& document_text(const server& s, const json& params) {
  static const std::string empty;
  const auto found = s.documents.find(params.at("textDocument").value("uri", ""));
  return found == s.documents.end() ? empty : found->second.text;
}

// Answers with the semantic tokens of the lines from |first| to |last| of |text|.
void reply_tokens(server* s, const json& id, const std::string& text, std::size_t first,
                  std::size_t last) {
  const line_starts starts = starts_of(text);
  reply_with(s, id, [s, &text, &starts, first, last](result_writer* w) {
    write_tokens(*s, text, starts, first, last, w);
  });
}

void take_tokens_full(server* s, const json& id, const json& params) {
  reply_tokens(s, id, document_text(*s, params), 0, largest_position);
}

void take_tokens_range(server* s, const json& id, const json& params) {
  const std::string& text = document_text(*s, params);
  const std::size_t first = position_line(params.at("range").at("start"));
  const std::size_t last = position_line(params.at("range").at("end"));
  reply_tokens(s, id, text, first, last);
}

void take_hover(server* s, const json& id, const json& params) { reply(s, id, hover(s, params)); }

void take_document_symbol(server* s, const json& id, const json& params) {
  const auto found = s->documents.find(params.at("textDocument").value("uri", ""));
  if (found == s->documents.end()) {
    reply(s, id, json::array());
    return;
  }
  const std::string& text = found->second.text;
  const line_starts starts = starts_of(text);
  reply_with(s, id, [s, &text, &starts](result_writer* w) { write_symbols(*s, text, starts, w); });
}

enum class message_kind { request, notification };

// A method the server takes, and when it takes it.
struct method {
  const char* name;
  void (*take)(server* s, const json& id, const json& params);
  message_kind kind;
  bool after_initialize;  // taken once initialize has been (any method is taken before)
  bool after_shutdown;    // taken once shutdown has been
};

constexpr message_kind request_kind = message_kind::request;
constexpr message_kind notification_kind = message_kind::notification;

const method methods[] = {
    {"initialize", take_initialize, request_kind, false, false},
    {"shutdown", take_shutdown, request_kind, true, false},
    {"exit", take_exit, notification_kind, true, true},
    {"textDocument/didOpen", take_did_open, notification_kind, true, false},
    {"textDocument/didChange", take_did_change, notification_kind, true, false},
    {"textDocument/didClose", take_did_close, notification_kind, true, false},
    {"textDocument/codeAction", take_code_action, request_kind, true, false},
    {"textDocument/formatting", take_formatting, request_kind, true, false},
    {"textDocument/completion", take_completion, request_kind, true, false},
    {"textDocument/foldingRange", take_folding_range, request_kind, true, false},
    {"textDocument/inlayHint", take_inlay_hint, request_kind, true, false},
    {"textDocument/semanticTokens/full", take_tokens_full, request_kind, true, false},
    {"textDocument/semanticTokens/range", take_tokens_range, request_kind, true, false},
    {"textDocument/hover", take_hover, request_kind, true, false},
    {"textDocument/documentSymbol", take_document_symbol, request_kind, true, false},
};

const method* find_method(const std::string& name) {
  for (const method& m : methods)
    if (name == m.name) return &m;
  return nullptr;
}

// Handles one message; false when the client said exit.
bool handle(server* s, const json& m) {
  if (!m.is_object() || !m.contains("method") || !m["method"].is_string()) {
    if (m.is_object() && m.contains("id") && !m.contains("result") && !m.contains("error"))
      fail(s, m["id"].is_string() || m["id"].is_number() ? m["id"] : json(), -32600,
           "not a request: it has no method");
    else if (!m.is_object())
      fail(s, nullptr, -32600, "not a request: a message is a JSON object");
    return true;
  }
  const std::string& name = m["method"].get_ref<const std::string&>();
  const bool request = m.contains("id");
  const json id = request ? m["id"] : json();
  if (request && !id.is_string() && !id.is_number() && !id.is_null()) {
    fail(s, nullptr, -32600, "not a request: its id is neither a string nor a number");
    return true;
  }
  static const json no_parameters = json::object();
  const json& params =
      m.contains("params") && m["params"].is_object() ? m["params"] : no_parameters;
  const method* found = find_method(name);
  if (s->shut_down && (!found || !found->after_shutdown)) {
    // After shutdown only exit is taken; notifications are dropped.
    if (request) fail(s, id, -32600, "the server is shut down: only exit is taken now");
    return true;
  }
  if (!found) {
    // An unknown notification, such as the $/ ones a server may leave, is dropped.
    if (request) fail(s, id, -32601, "vok lsp does not know the method " + name);
    return true;
  }
  // A request's method sent without an id is a notification, which is
  // never answered: there is nothing to answer it with, so it is dropped.
  if (found->kind == request_kind && !request) return true;
  if (s->initialized && !found->after_initialize) {
    fail(s, id, -32600, "the server is initialized already");
    return true;
  }
  try {
    found->take(s, found->kind == request_kind ? id : json(), params);
  } catch (const json::exception& e) {
    if (request)
      fail(s, id, -32602,
           std::string("the parameters are not as the method takes them: ") + e.what());
  } catch (const bad_parameters& e) {
    if (request) fail(s, id, -32602, "the parameters are not as the method takes them: " + e.what);
  }
  return !s->exiting;
}

// The id of a message that nests too deep, where it is a string or a number
// at the top: the parser keeps no array or object below the top.
json id_of_deep(const std::string& body) {
  const json top = json::parse(
      body,
      [](int depth, json::parse_event_t event, json& /*parsed*/) {
        return depth == 0 || (event != json::parse_event_t::object_start &&
                              event != json::parse_event_t::array_start);
      },
      false);
  if (!top.is_object()) return nullptr;
  const auto id = top.find("id");
  return id != top.end() && (id->is_string() || id->is_number()) ? *id : json();
}

}  // namespace

int serve_language(std::FILE* in, std::FILE* out) {
  server s;
  s.in = in;
  s.out = out;
  frame_reader reader;
  reader.in = in;
  std::string body;
  std::string why;
  for (;;) {
    if (std::ferror(out)) return 1;  // the client no longer takes the answers
    const frame_status status = read_frame(&reader, &body, &why);
    if (status == frame_status::end) return 1;
    if (status == frame_status::bad) {
      fail(&s, nullptr, -32700, why + "; the message is skipped");
      continue;
    }
    if (json_depth(body, deepest_message) > deepest_message) {
      fail(&s, id_of_deep(body), -32600,
           "the message nests arrays and objects deeper than " + std::to_string(deepest_message) +
               " levels");
      continue;
    }
    const json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
      fail(&s, nullptr, -32700, "the message is not JSON");
      continue;
    }
    if (!handle(&s, message)) return s.shut_down ? 0 : 1;
  }
}
