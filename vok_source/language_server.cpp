#include "language_server.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check.h"
#include "checked_text.h"
#include "conversion.h"
#include "lsp_framing.h"
#include "platform_files.h"
#include "roll_output.h"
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

json diagnostic(const server& s, const std::string& text, const line_starts& starts,
                const problem& p) {
  const int level = p.kind == severity::error ? 1 : p.kind == severity::warning ? 2 : 3;
  return {{"range", range_of(s, text, starts, p)},
          {"severity", level},
          {"source", "vok"},
          {"message", p.message}};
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
  *out += "{\"message\":";
  add_json_string(out, p.message);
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
    } else if (e.line == 0 && e.text == "END") {
      const json at = position_at(s, text, starts, text.size());
      const bool ended = !text.empty() && text.back() == '\n';
      edits.push_back(
          {{"range", {{"start", at}, {"end", at}}}, {"newText", ended ? "END\n" : "\nEND\n"}});
    }
  }
  return edits;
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
  for (const problem& p : problems_of(found->second)) {
    if (p.fix.empty()) continue;
    const json d = diagnostic(*s, text, starts, p);
    const auto line = d["range"]["start"]["line"].get<std::size_t>();
    if (p.line != 0 && (line < first || line > last)) continue;
    const json edits = edits_of(*s, text, starts, p.fix);
    if (edits.empty()) continue;
    actions.push_back({{"title", "Fix: " + p.message},
                       {"kind", "quickfix"},
                       {"diagnostics", json::array({d})},
                       {"edit", {{"changes", {{uri, edits}}}}}});
  }
  return actions;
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
  if (target == 0) return nullptr;
  // The amount in force and the rows, as the conversion counts them.
  int amount = 0;
  long row = 0;
  for (std::size_t l = 1; l < target; ++l) {
    const std::string line = checked_line(text, starts, l);
    if (is_end_line(line.c_str())) return nullptr;
    if (is_transpose_line(line.c_str())) {
      const int next = read_transpose_amount(line.c_str(), amount);
      if (is_valid_transpose(next)) amount = next;
    } else {
      ++row;
    }
  }
  const std::string line = checked_line(text, starts, target);
  if (offset - starts.checked[target] > line.size()) return nullptr;  // past a CR that cuts it
  std::string shown;
  if (is_transpose_line(line.c_str())) {
    const int next = read_transpose_amount(line.c_str(), amount);
    shown = is_valid_transpose(next)
                ? "TRANSPOSE: the lines below sound " + signed_amount(next) + " semitones"
                : "TRANSPOSE: the amount stays " + signed_amount(amount);
  } else {
    const std::size_t at = offset - starts.checked[target];
    const std::size_t notes = std::min(line.find('\t'), line.size());
    if (at >= notes) return nullptr;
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

// Writes the bar remarks of |text| as symbols: each a few dozen bytes, and
// nothing kept of one when the next is written.
void write_symbols(const server& s, const std::string& text, const line_starts& starts,
                   result_writer* w) {
  w->put("[");
  bool first = true;
  for (std::size_t l = 1; l < starts.checked.size(); ++l) {
    const std::size_t start = starts.checked[l];
    const std::size_t end = end_of_line(text, starts.checked, l);
    const char* const from = text.data();
    const std::size_t tab =
        static_cast<std::size_t>(std::find(from + start, from + end, '\t') - from);
    if (tab == end) continue;
    static const char word[] = "bar ";
    const std::size_t bar =
        static_cast<std::size_t>(std::search(from + tab, from + end, word, word + 4) - from);
    if (bar == end || (bar != tab + 1 && text[bar - 1] != ' ')) continue;
    std::size_t digits = bar + 4;
    while (digits < end && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (digits == bar + 4) continue;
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
  // UTF-8 is taken if it appears anywhere in the client's list; with no list, positions stay in
  // UTF-16 units. The reply must name the same choice, since every later position depends on it.
  for (const json& e : offered)
    if (e == "utf-8") s->utf8 = true;
  return {{"capabilities",
           {{"positionEncoding", s->utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
            {"codeActionProvider", true},
            {"hoverProvider", true},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "vok"}, {"version", "1.1"}}}};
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
  const std::string& method = m["method"].get_ref<const std::string&>();
  const bool request = m.contains("id");
  const json id = request ? m["id"] : json();
  if (request && !id.is_string() && !id.is_number() && !id.is_null()) {
    fail(s, nullptr, -32600, "not a request: its id is neither a string nor a number");
    return true;
  }
  static const json no_parameters = json::object();
  const json& params =
      m.contains("params") && m["params"].is_object() ? m["params"] : no_parameters;
  if (method == "exit") return false;
  if (s->shut_down) {
    // After shutdown only exit is taken; notifications are dropped.
    if (request) fail(s, id, -32600, "the server is shut down: only exit is taken now");
    return true;
  }
  try {
    if (method == "initialize") {
      if (s->initialized)
        fail(s, id, -32600, "the server is initialized already");
      else
        reply(s, id, capabilities(s, params));
      s->initialized = true;
      return true;
    }
    if (method == "shutdown") {
      s->shut_down = true;
      reply(s, id, nullptr);
      return true;
    }
    if (method == "textDocument/didOpen") {
      const std::string uri = params.at("textDocument").at("uri");
      checked_text& text = s->documents[uri];
      text.profile = &usual_strip;
      set_text(&text, params.at("textDocument").value("text", ""));
      publish(s, uri);
    } else if (method == "textDocument/didChange") {
      const std::string uri = params.at("textDocument").at("uri");
      checked_text& text = s->documents[uri];
      text.profile = &usual_strip;
      for (const json& c : params.value("contentChanges", json::array())) change(s, &text, c);
      publish(s, uri);
    } else if (method == "textDocument/didClose") {
      const std::string uri = params.at("textDocument").at("uri");
      s->documents.erase(uri);
      publish(s, uri);
    } else if (method == "textDocument/codeAction") {
      reply(s, id, code_actions(s, params));
    } else if (method == "textDocument/hover") {
      reply(s, id, hover(s, params));
    } else if (method == "textDocument/documentSymbol") {
      const auto found = s->documents.find(params.at("textDocument").value("uri", ""));
      if (found == s->documents.end()) {
        reply(s, id, json::array());
      } else {
        const std::string& text = found->second.text;
        const line_starts starts = starts_of(text);
        reply_with(s, id,
                   [s, &text, &starts](result_writer* w) { write_symbols(*s, text, starts, w); });
      }
    } else if (request) {
      fail(s, id, -32601, "vok lsp does not know the method " + method);
    }
  } catch (const json::exception& e) {
    if (request)
      fail(s, id, -32602,
           std::string("the parameters are not as the method takes them: ") + e.what());
  } catch (const bad_parameters& e) {
    if (request) fail(s, id, -32602, "the parameters are not as the method takes them: " + e.what);
  }
  return true;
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
