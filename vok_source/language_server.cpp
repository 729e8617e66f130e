#include "language_server.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check.h"
#include "checked_text.h"
#include "conversion.h"
#include "platform_files.h"
#include "roll_output.h"
#include "transpose.h"

using json = nlohmann::json;

namespace {

constexpr std::size_t largest_message = 64u << 20;  // bytes a message may have
constexpr std::size_t most_diagnostics = 1000;      // problems published of a document

struct server {
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  bool utf8 = false;  // positions in bytes, not UTF-16 code units
  bool shut_down = false;
  std::map<std::string, checked_text> documents;  // by URI, with their problems
};

// Reads one message's body into |body|; false at the end of the input. A
// header block without a length, or a length past the limit, gives an empty body.
bool read_message(server* s, std::string* body) {
  std::size_t length = 0;
  bool any = false;
  std::string line;
  for (;;) {
    line.clear();
    int c;
    while ((c = std::getc(s->in)) != EOF && c != '\n')
      if (line.size() < 1024) line += static_cast<char>(c);
    if (c == EOF) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (any) break;
      continue;
    }
    any = true;
    static const char field[] = "content-length:";
    if (line.size() > sizeof field - 1) {
      std::string name = line.substr(0, sizeof field - 1);
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (name == field) length = std::strtoul(line.c_str() + sizeof field - 1, nullptr, 10);
    }
  }
  body->clear();
  const bool fits = length <= largest_message;
  char block[4096];
  while (length > 0) {
    const std::size_t n = std::fread(block, 1, std::min(length, sizeof block), s->in);
    if (n == 0) return false;
    if (fits) body->append(block, n);
    length -= n;
  }
  if (!fits) body->clear();
  return true;
}

void send_body(server* s, const std::string& body) {
  std::fprintf(s->out, "Content-Length: %zu\r\n\r\n%s", body.size(), body.c_str());
  std::fflush(s->out);
}

void send(server* s, const json& message) {
  send_body(s, message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void reply(server* s, const json& id, const json& result) {
  send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void fail(server* s, const json& id, int code, const std::string& text) {
  send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

// The lines of a text, without their line ends (LF, CR LF).
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The client's character offset of byte |column| (from 1) of |line|.
long character_of(const server& s, const std::string& line, long column) {
  if (s.utf8) return column - 1;
  long units = 0;
  for (std::size_t i = 0; i < line.size() && static_cast<long>(i) < column - 1; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    units += c >= 0xF0 ? 2 : 1;
  }
  return units + std::max(0L, column - 1 - static_cast<long>(line.size()));
}

// The byte offset in |line| of the client's |character|.
std::size_t byte_of(const server& s, const std::string& line, long character) {
  if (s.utf8)
    return static_cast<std::size_t>(
        std::max(0L, std::min(character, static_cast<long>(line.size()))));
  long units = 0;
  std::size_t i = 0;
  while (i < line.size() && units < character) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return std::min(i, line.size());
}

// The byte offset in |text| of a protocol position.
std::size_t offset_of(const server& s, const std::string& text, const json& position) {
  const long line = position.value("line", 0L);
  const long character = position.value("character", 0L);
  std::size_t start = 0;
  for (long l = 0; l < line; ++l) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return text.size();
    start = end + 1;
  }
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  return start + byte_of(s, text.substr(start, end - start), character);
}

// The byte offset in the text of |t| of a protocol position, found from the
// line starts its blocks keep where its lines end in line feeds alone.
std::size_t offset_in(const server& s, const checked_text& t, const json& position) {
  const long line = position.value("line", 0L);
  if (t.lone_crs > 0 || line < 0) return offset_of(s, t.text, position);
  const std::size_t start = line_offset(t, line + 1);
  if (start >= t.text.size()) return t.text.size();
  std::size_t end = t.text.find('\n', start);
  if (end == std::string::npos) end = t.text.size();
  return start + byte_of(s, t.text.substr(start, end - start), position.value("character", 0L));
}

json position(const server& s, const std::vector<std::string>& lines, long line, long column) {
  const long l = std::max(0L, std::min<long>(line - 1, static_cast<long>(lines.size()) - 1));
  return {{"line", l}, {"character", character_of(s, lines[static_cast<std::size_t>(l)], column)}};
}

std::vector<problem> problems_of(const checked_text& t) {
  std::vector<problem> found;
  text_problems(t, static_cast<std::size_t>(-1), &found);
  return found;
}

// Where a problem stands for the client: its line (from 0) and the first
// and last characters of its range on it.
struct span {
  long line = 0;
  long start = 0;
  long end = 0;
};

// The span of |p|, which is on line |line| (from 1), whose text is |text|.
span span_on(const server& s, long line, const std::string& text, const problem& p) {
  if (p.line == 0) return span{};
  const long end_column =
      p.column == 0 ? 1 + static_cast<long>(text.size()) : std::max(p.end_column, p.column + 1);
  return span{line - 1, character_of(s, text, p.column == 0 ? 1 : p.column),
              character_of(s, text, end_column)};
}

json range_of(const server& s, const std::vector<std::string>& lines, const problem& p) {
  const long line = std::max(1L, std::min(p.line, static_cast<long>(lines.size())));
  const span at = span_on(s, line, lines[static_cast<std::size_t>(line - 1)], p);
  return {{"start", {{"line", at.line}, {"character", at.start}}},
          {"end", {{"line", at.line}, {"character", at.end}}}};
}

// The problems of a document in the order they are published, with the
// start of the line each is on found from the one before.
struct line_cursor {
  const checked_text& t;
  long line = 0;  // the line found last, from 1; 0 before the first
  std::size_t offset = 0;
};

// The span of |p| in the text of |c.t|, from the line starts its blocks keep
// where its lines end in line feeds alone.
span span_in(const server& s, line_cursor* c, const problem& p) {
  const checked_text& t = c->t;
  if (t.lone_crs > 0) {
    const std::vector<std::string> lines = lines_of(t.text);
    const long line = std::max(1L, std::min(p.line, static_cast<long>(lines.size())));
    return span_on(s, line, lines[static_cast<std::size_t>(line - 1)], p);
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
  return span_on(s, line, t.text.substr(c->offset, end - c->offset), p);
}

// |text| as a JSON string, added to |out|.
void add_json_string(std::string* out, const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      *out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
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
          ",\"line\":" + std::to_string(at.line) +
          "},\"start\":{\"character\":" + std::to_string(at.start) +
          ",\"line\":" + std::to_string(at.line) + "}},\"severity\":" + std::to_string(level) +
          ",\"source\":\"vok\"}";
}

json diagnostic(const server& s, const std::vector<std::string>& lines, const problem& p) {
  const int level = p.kind == severity::error ? 1 : p.kind == severity::warning ? 2 : 3;
  return {{"range", range_of(s, lines, p)},
          {"severity", level},
          {"source", "vok"},
          {"message", p.message}};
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
    line_cursor cursor{t};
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
json edits_of(const server& s, const std::vector<std::string>& lines, const std::string& text,
              const std::vector<edit>& fix) {
  json edits = json::array();
  for (const edit& e : fix) {
    if (e.line > 0 && e.line <= static_cast<long>(lines.size())) {
      edits.push_back({{"range",
                        {{"start", position(s, lines, e.line, e.column)},
                         {"end", position(s, lines, e.line, e.end_column)}}},
                       {"newText", e.text}});
    } else if (e.line == 0 && e.text == "END") {
      const long last = static_cast<long>(lines.size()) - 1;
      const std::string& tail = lines.back();
      const json at = {{"line", last},
                       {"character", character_of(s, tail, 1 + static_cast<long>(tail.size()))}};
      edits.push_back({{"range", {{"start", at}, {"end", at}}},
                       {"newText", tail.empty() && !text.empty() ? "END\n" : "\nEND\n"}});
    }
  }
  return edits;
}

json code_actions(server* s, const json& params) {
  json actions = json::array();
  const std::string uri = params.at("textDocument").value("uri", "");
  const auto found = s->documents.find(uri);
  if (found == s->documents.end()) return actions;
  const std::vector<std::string> lines = lines_of(found->second.text);
  const long first = params.at("range").at("start").value("line", 0L) + 1;
  const long last = params.at("range").at("end").value("line", 0L) + 1;
  for (const problem& p : problems_of(found->second)) {
    if (p.fix.empty() || (p.line != 0 && (p.line < first || p.line > last))) continue;
    const json edits = edits_of(*s, lines, found->second.text, p.fix);
    if (edits.empty()) continue;
    actions.push_back({{"title", "Fix: " + p.message},
                       {"kind", "quickfix"},
                       {"diagnostics", json::array({diagnostic(*s, lines, p)})},
                       {"edit", {{"changes", {{uri, edits}}}}}});
  }
  return actions;
}

std::string signed_amount(int amount) { return (amount > 0 ? "+" : "") + std::to_string(amount); }

json hover(server* s, const json& params) {
  const auto found = s->documents.find(params.at("textDocument").value("uri", ""));
  if (found == s->documents.end()) return nullptr;
  const std::vector<std::string> lines = lines_of(found->second.text);
  const long target = params.at("position").value("line", 0L);
  if (target <= 0 || target >= static_cast<long>(lines.size())) return nullptr;
  // The amount in force and the rows, as the conversion counts them.
  int amount = 0;
  long row = 0;
  for (long l = 1; l < target; ++l) {
    const std::string& line = lines[static_cast<std::size_t>(l)];
    if (is_end_line(line.c_str())) return nullptr;
    if (is_transpose_line(line.c_str())) {
      const int next = read_transpose_amount(line.c_str(), amount);
      if (is_valid_transpose(next)) amount = next;
    } else {
      ++row;
    }
  }
  const std::string& line = lines[static_cast<std::size_t>(target)];
  std::string text;
  if (is_transpose_line(line.c_str())) {
    const int next = read_transpose_amount(line.c_str(), amount);
    text = is_valid_transpose(next)
               ? "TRANSPOSE: the lines below sound " + signed_amount(next) + " semitones"
               : "TRANSPOSE: the amount stays " + signed_amount(amount);
  } else {
    const std::size_t at = byte_of(*s, line, params.at("position").value("character", 0L));
    const std::size_t notes = std::min(line.find('\t'), line.size());
    if (at >= notes) return nullptr;
    const std::size_t start = at / token_length * token_length;
    if (start + token_length > notes) return nullptr;
    char token[token_length + 1] = {line[start], line[start + 1], line[start + 2], '\0'};
    const std::string written(token);
    if (written == "xxx") {
      text = "'xxx': this row's notes so far are taken back; row " + std::to_string(row + 1);
    } else {
      char sharp[token_length + 1];
      std::memcpy(sharp, token, sizeof sharp);
      doTranspose(sharp, 0);
      doTranspose(token, amount);
      const int k = note_index(token);
      if (note_number(sharp) == not_a_note_name) return nullptr;
      text = "'" + written + "'" + (written != sharp ? std::string(" (") + sharp + ")" : "");
      if (amount != 0) text += " at TRANSPOSE " + signed_amount(amount);
      text += k >= 0
                  ? std::string(" sounds as ") + note_table[k] + ", row " + std::to_string(row + 1)
                  : std::string(", which is outside G-1 to C-4");
    }
  }
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}}};
}

json symbols(server* s, const json& params) {
  json found = json::array();
  const auto document = s->documents.find(params.at("textDocument").value("uri", ""));
  if (document == s->documents.end()) return found;
  const std::vector<std::string> lines = lines_of(document->second.text);
  for (std::size_t l = 1; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::size_t bar = line.find("bar ", tab);
    if (bar == std::string::npos || (bar != tab + 1 && line[bar - 1] != ' ')) continue;
    std::size_t end = bar + 4;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    if (end == bar + 4) continue;
    const auto number = static_cast<long>(l) + 1;
    const json range = {{"start", position(*s, lines, number, 1)},
                        {"end", position(*s, lines, number, 1 + static_cast<long>(line.size()))}};
    found.push_back({{"name", line.substr(bar, end - bar)},
                     {"kind", 15},
                     {"range", range},
                     {"selectionRange", range}});
  }
  return found;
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
            {"codeActionProvider", true},
            {"hoverProvider", true},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "vok"}, {"version", "1.1"}}}};
}

// Handles one message; false when the client said exit.
bool handle(server* s, const json& m) {
  if (!m.is_object() || !m.contains("method") || !m["method"].is_string()) {
    if (m.is_object() && m.contains("id") && !m.contains("result") && !m.contains("error"))
      fail(s, m["id"], -32600, "not a request: it has no method");
    else if (!m.is_object())
      fail(s, nullptr, -32600, "not a request: a message is a JSON object");
    return true;
  }
  const std::string method = m["method"];
  const bool request = m.contains("id");
  const json id = request ? m["id"] : json();
  const json params =
      m.contains("params") && m["params"].is_object() ? m["params"] : json::object();
  try {
    if (method == "exit") return false;
    if (method == "initialize") {
      reply(s, id, capabilities(s, params));
      return true;
    }
    if (method == "shutdown") {
      s->shut_down = true;
      reply(s, id, nullptr);
      return true;
    }
    if (method == "textDocument/didOpen") {
      const std::string uri = params.at("textDocument").at("uri");
      set_text(&s->documents[uri], params.at("textDocument").value("text", ""));
      publish(s, uri);
    } else if (method == "textDocument/didChange") {
      const std::string uri = params.at("textDocument").at("uri");
      checked_text& text = s->documents[uri];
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
      reply(s, id, symbols(s, params));
    } else if (request) {
      fail(s, id, -32601, "vok lsp does not know the method " + method);
    }
  } catch (const json::exception& e) {
    if (request)
      fail(s, id, -32602,
           std::string("the parameters are not as the method takes them: ") + e.what());
  }
  return true;
}

}  // namespace

int serve_language(std::FILE* in, std::FILE* out) {
  server s;
  s.in = in;
  s.out = out;
  std::string body;
  while (read_message(&s, &body)) {
    const json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
      fail(&s, nullptr, -32700, "the message is not JSON");
      continue;
    }
    if (!handle(&s, message)) return s.shut_down ? 0 : 1;
  }
  return 1;
}
