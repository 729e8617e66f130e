// vok lsp on streams: every answer framed with its exact length, nesting
// bounded, and positions in the client's lines, where a lone CR ends one.
#include "language_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

using json = nlohmann::json;

std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string request(int id, const std::string& method, const json& params) {
  return framed(
      json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
}

std::string notification(const std::string& method, const json& params) {
  return framed(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
}

// The messages the server sends for |input|, each read by the length its
// header gives, which must be exactly the length of its body.
std::vector<json> served(const std::string& input, int* status = nullptr) {
  std::FILE* in = stream_of(input);
  std::FILE* out = std::tmpfile();
  const int returned = serve_language(in, out);
  if (status) *status = returned;
  const std::string text = text_of(out);
  std::fclose(in);
  std::fclose(out);
  std::vector<json> messages;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::string head = "Content-Length: ";
    const std::size_t end = text.find("\r\n\r\n", at);
    EXPECT_EQ(text.compare(at, head.size(), head), 0) << text.substr(at, 60);
    if (end == std::string::npos || text.compare(at, head.size(), head) != 0) break;
    const std::size_t length = std::stoul(text.substr(at + head.size(), end - at - head.size()));
    const json message = json::parse(text.substr(end + 4, length), nullptr, false);
    EXPECT_FALSE(message.is_discarded()) << text.substr(end + 4, 200);
    messages.push_back(message);
    at = end + 4 + length;
  }
  return messages;
}

const char uri[] = "file:///song.txt";

std::string opened(const std::string& text) {
  return request(1, "initialize", json::object()) +
         notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "vok"}, {"text", text}}}});
}

TEST(LanguageServer, NestingJustUnderAndOverTheLimit) {
  // (levels of arrays within the message's object and its params, the answer's error)
  const struct {
    std::size_t levels;
    int code;
  } cases[] = {{98, -32601}, {99, -32600}, {5000, -32600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    const std::string body = R"({"jsonrpc":"2.0","id":9,"method":"frob","params":{"a":)" +
                             std::string(c.levels, '[') + std::string(c.levels, ']') + "}}";
    const std::vector<json> answers = served(framed(body) + request(10, "shutdown", nullptr));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["id"], 9);
    EXPECT_EQ(answers[0]["error"]["code"], c.code);
    EXPECT_EQ(answers[1]["id"], 10);
  }
}

TEST(LanguageServer, DiagnosticsOnTheClientsLines) {
  // (the score, the client's line and character where 'H-2' is reported)
  const struct {
    const char* text;
    long line;
    long character;
  } cases[] = {{"T\nH-2\nEND\n", 1, 0},
               {"T\r\nH-2\r\nEND\r\n", 1, 0},
               {"T\nC-2\rx\nH-2\nEND\n", 3, 0},
               {"T\nC-2\r\rx\nH-2\nEND\n", 4, 0},
               {"T\nC-2\r\r\nH-2\nEND\n", 3, 0},
               {"T\nC-2\r\r\nC-2H-2\nEND\n", 3, 3},
               {"T\n\xc3\xa9\t\r\xc3\xa9\xc3\xa9\nC-2H-2\nEND\n", 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<json> messages = served(opened(c.text));
    ASSERT_EQ(messages.size(), 2u);
    bool found = false;
    for (const json& d : messages[1]["params"]["diagnostics"]) {
      if (d["message"].get<std::string>().rfind("'H-2'", 0) != 0) continue;
      found = true;
      EXPECT_EQ(d["range"]["start"]["line"], c.line);
      EXPECT_EQ(d["range"]["start"]["character"], c.character);
      EXPECT_EQ(d["range"]["end"]["line"], c.line);
      EXPECT_EQ(d["range"]["end"]["character"], c.character + 3);
    }
    EXPECT_TRUE(found);
  }
}

TEST(LanguageServer, ChangesOnTheClientsLines) {
  // An incremental change at each place; the text it makes, read back by
  // the symbol it names.
  const struct {
    const char* text;
    long line;
    long from;
    long to;
    const char* inserted;
    const char* name;
  } cases[] = {{"T\n\tbar 1\nEND\n", 1, 5, 6, "7", "bar 7"},
               {"T\r\n\tbar 1\r\nEND\r\n", 1, 5, 6, "7", "bar 7"},
               {"T\rx\n\tbar 1\nEND\n", 2, 5, 6, "7", "bar 7"},
               {"T\r\rx\n\tbar 1\nEND\n", 3, 5, 6, "7", "bar 7"},
               {"T\n\tbar 1\nEND\n", 1, 6, 99, "2", "bar 12"},
               {"T\r\n\tbar 1\r\nEND\r\n", 1, 6, 99, "2", "bar 12"},
               {"T\n\tbar 1\rEND\n", 1, 6, 99, "2", "bar 12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const json range = {{"start", {{"line", c.line}, {"character", c.from}}},
                        {"end", {{"line", c.line}, {"character", c.to}}}};
    const std::vector<json> messages =
        served(opened(c.text) +
               notification("textDocument/didChange",
                            {{"textDocument", {{"uri", uri}}},
                             {"contentChanges", {{{"range", range}, {"text", c.inserted}}}}}) +
               request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}));
    ASSERT_EQ(messages.size(), 4u);
    ASSERT_EQ(messages[3]["result"].size(), 1u);
    EXPECT_EQ(messages[3]["result"][0]["name"], c.name);
    EXPECT_EQ(messages[3]["result"][0]["range"]["start"]["line"], c.line);
  }
}

TEST(LanguageServer, SymbolsFramedAndPlaced) {
  const std::vector<json> messages =
      served(opened("T\n\xc3\xa9\tbar 1\r\nC-2\tx bar 22 y\nC-2\tbar\nC-2\tfoobar 3\n\tbar 4") +
             request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}));
  ASSERT_EQ(messages.size(), 3u);
  const json wanted = json::parse(R"([
    {"name":"bar 1","kind":15,"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":7}},
     "selectionRange":{"start":{"line":1,"character":0},"end":{"line":1,"character":7}}},
    {"name":"bar 22","kind":15,"range":{"start":{"line":2,"character":0},"end":{"line":2,"character":14}},
     "selectionRange":{"start":{"line":2,"character":0},"end":{"line":2,"character":14}}},
    {"name":"bar 4","kind":15,"range":{"start":{"line":5,"character":0},"end":{"line":5,"character":6}},
     "selectionRange":{"start":{"line":5,"character":0},"end":{"line":5,"character":6}}}])");
  EXPECT_EQ(messages[2]["result"], wanted);
}

TEST(LanguageServer, EndsWhenItsAnswersCannotBeWritten) {
  const std::string input = request(1, "initialize", json::object()) +
                            request(2, "shutdown", nullptr) + notification("exit", nullptr);
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable);
    std::FILE* in = stream_of(input);
    std::FILE* out = writable ? std::tmpfile() : std::fopen("/dev/null", "r");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(serve_language(in, out), writable ? 0 : 1);
    // Unwritable, it stops after its first answer and reads no further.
    EXPECT_EQ(std::ftell(in), writable ? static_cast<long>(input.size())
                                       : static_cast<long>(input.find("Content-Length", 1)));
    std::fclose(in);
    std::fclose(out);
  }
}

}  // namespace
