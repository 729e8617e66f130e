// vok lsp on streams: every answer framed with its exact length, nesting
// bounded, and positions in the client's lines, where a lone CR ends one.
#include "language_server.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

using json = nlohmann::json;

// Content-Length counts the bytes of the body and not its characters, which is what size() gives,
// and an empty line parts the header from the body.
std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The id comes back in the answer, which is how the tests match one to the other.
std::string request(int id, const std::string& method, const json& params) {
  return framed(
      json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump());
}

// Without an id the message is a notification in JSON-RPC, so the server sends no answer to it;
// opening a text still makes it publish diagnostics, as a message of its own.
std::string notification(const std::string& method, const json& params) {
  return framed(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump());
}

// The messages the server sends for |input|, each read by the length its
// header gives, which must be exactly the length of its body.
std::vector<json> served(const std::string& input, int* status = nullptr) {
  std::FILE* in = stream_of(input);
  std::FILE* out = std::tmpfile();
  // The whole input is in the stream beforehand and the output is read after the server returns,
  // so there is no exchange to wait for. Without an exit message the server stops at the end of
  // the input.
  const int returned = serve_language(in, out);
  if (status) *status = returned;
  const std::string text = text_of(out);
  std::fclose(in);
  std::fclose(out);
  std::vector<json> messages;
  std::size_t at = 0;
  // Each turn starts where the last body should have ended. For a header giving 38 the empty line
  // is found at 18, the body starts at 22 and the next message must start at 60; a length off by
  // one makes the next header fail to match.
  while (at < text.size()) {
    const std::string head = "Content-Length: ";
    const std::size_t end = text.find("\r\n\r\n", at);
    EXPECT_EQ(text.compare(at, head.size(), head), 0) << text.substr(at, 60);
    // EXPECT_EQ records a failure and goes on, so the loop has to leave by itself before it takes
    // a length from text that is not a header.
    if (end == std::string::npos || text.compare(at, head.size(), head) != 0) break;
    const std::size_t length = std::stoul(text.substr(at + head.size(), end - at - head.size()));
    // With exceptions turned off, a body that does not parse gives a discarded value, which the
    // next line reports along with the text.
    const json message = json::parse(text.substr(end + 4, length), nullptr, false);
    EXPECT_FALSE(message.is_discarded()) << text.substr(end + 4, 200);
    messages.push_back(message);
    at = end + 4 + length;
  }
  return messages;
}

const char uri[] = "file:///song.txt";

// This input draws two messages: the answer to initialize at index 0 and the published diagnostics
// at index 1. The answer to a request put after it is therefore at index 2, which the tests below
// count on. The id 1 is taken, so later requests use others.
std::string opened(const std::string& text) {
  return request(1, "initialize", json::object()) +
         notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "vok"}, {"text", text}}}});
}

TEST(LanguageServer, NestingJustUnderAndOverTheLimit) {
  // (levels of arrays within the message's object and its params, the answer's error)
  const struct {
    // The message object and its params add two levels to the arrays: 98 + 2 = 100 is read, and 99
    // + 2 = 101 is refused.
    std::size_t levels;
    // In JSON-RPC -32601 is a method not found, which shows that the message was read through to
    // its made-up method, and -32600 is an invalid request. Even the refused message is answered
    // under its own id, 9.
    int code;
  } cases[] = {{98, -32601}, {99, -32600}, {5000, -32600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levels);
    const std::string body = R"({"jsonrpc":"2.0","id":9,"method":"frob","params":{"a":)" +
                             std::string(c.levels, '[') + std::string(c.levels, ']') + "}}";
    // The shutdown behind the nested message shows that the server goes on to the next message
    // after refusing one.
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
      // rfind from position 0 tests for a prefix. The lone CRs and odd remarks in these texts can
      // have problems of their own, which are passed over.
      if (d["message"].get<std::string>().rfind("'H-2'", 0) != 0) continue;
      found = true;
      EXPECT_EQ(d["range"]["start"]["line"], c.line);
      EXPECT_EQ(d["range"]["start"]["character"], c.character);
      EXPECT_EQ(d["range"]["end"]["line"], c.line);
      // The end of a range is exclusive, so a token of three characters ends three further on.
      EXPECT_EQ(d["range"]["end"]["character"], c.character + 3);
    }
    // Without this a case whose problem was not reported would pass, as the loop would have
    // checked nothing.
    EXPECT_TRUE(found);
  }
}

// The edit is judged by its effect: an offset wrong by one would change another character, and the
// symbol would then carry another name or be missing.
TEST(LanguageServer, ChangesOnTheClientsLines) {
  // An incremental change at each place; the text it makes, read back by
  // the symbol it names.
  const struct {
    const char* text;
    long line;
    long from;
    // 99 lies past the end of the line and stands for that end, before the CR, LF or CR LF.
    // Putting "2" at 6-99 of a tab and "bar 1" gives "bar 12", and the line after it stays as it
    // was.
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
    // The open and the change each publish diagnostics, so with the answer to initialize three
    // messages come before the symbols.
    ASSERT_EQ(messages.size(), 4u);
    ASSERT_EQ(messages[3]["result"].size(), 1u);
    EXPECT_EQ(messages[3]["result"][0]["name"], c.name);
    EXPECT_EQ(messages[3]["result"][0]["range"]["start"]["line"], c.line);
  }
}

TEST(LanguageServer, SymbolsFramedAndPlaced) {
  // A bar needs its number and has to be a word of its own, so the remarks "bar" and "foobar 3"
  // give no symbol, and a last line without a line end still counts. Ranges cover the whole line
  // in UTF-16 units: \xc3\xa9, a tab and "bar 1" make 1 + 1 + 5 = 7, though they are 8 bytes.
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

std::string action_request(int id, long line, const json& only = nullptr) {
  // The list of diagnostics is sent empty, so the actions that come back rest on the server's own
  // check of the text and not on what the client hands over.
  json context = {{"diagnostics", json::array()}};
  // A null only leaves the member out, which asks for actions of every kind.
  if (!only.is_null()) context["only"] = only;
  return request(id, "textDocument/codeAction",
                 {{"textDocument", {{"uri", uri}}},
                  {"range",
                   {{"start", {{"line", line}, {"character", 0}}},
                    {"end", {{"line", line}, {"character", 0}}}}},
                  {"context", context}});
}

TEST(LanguageServer, ActionTitlesSayWhatTheFixDoes) {
  // (a score, the client's line of the fix, the code of its problem, the title)
  const struct {
    const char* text;
    long line;
    const char* code;
    const char* title;
  } cases[] = {{"T\nc-2\nEND\n", 1, "lower-case-letter", "Write 'C' for 'c'"},
               {"T\nC-2 \nEND\n", 1, "trailing-blank", "Remove the blank"},
               {"T\nC-2  \nEND\n", 1, "trailing-blank", "Remove the blanks"},
               {"T\nC2\nEND\n", 1, "short-token", "Insert '-'"},
               {"T\nC-2C-2\nEND\n", 1, "note-twice", "Remove 'C-2'"},
               {"T\nC-2C-2C-2\nEND\n", 1, "note-twice", "Remove 'C-2' 2 times"},
               {"T\nE#2\nEND\n", 1, "no-such-name", "Write 'F-2' for 'E#2'"},
               {"T\nTRANSPOSE 5\nEND\n", 1, "transpose-unset", "Write ',' for the blank"},
               {"T\nC-2\nend\n", 2, "end-spelling", "Write 'END' for 'end'"},
               {"T\nC-2\n", 1, "no-end", "Add the END line"},
               {"\xef\xbb\xbfT\nEND\n", 0, "byte-order-mark", "Remove the byte order mark"},
               {"T\nC-2melody x\nEND\n", 1, "remark-without-tab", "Start a remark with a tab"},
               {"Fast\ttempo 100 bpm, 4 rows per beat\nC-3\nE-3C-3\n\nEND\n", 2, "repeat-too-soon",
                "Move 'C-3' to line 4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<json> messages = served(opened(c.text) + action_request(2, c.line));
    ASSERT_EQ(messages.size(), 3u);
    const json& actions = messages[2]["result"];
    // More than one action may come back, as for a fix of everything, so the tests look at the
    // first and do not ask for an exact count.
    ASSERT_GE(actions.size(), 1u);
    EXPECT_EQ(actions[0]["title"], c.title);
    EXPECT_EQ(actions[0]["kind"], "quickfix");
    EXPECT_EQ(actions[0]["diagnostics"][0]["code"], c.code);
    // The whole diagnostic is compared, range and message included, so that a client can tie the
    // action to the problem it already shows.
    bool published = false;  // the action's diagnostic is one of those published
    for (const json& d : messages[1]["params"]["diagnostics"])
      published = published || d == actions[0]["diagnostics"][0];
    EXPECT_TRUE(published);
  }
}

TEST(LanguageServer, FixAllOnlyWhereAskedAndNeeded) {
  // (a score, the kinds asked for, the kinds of the actions answered)
  const struct {
    const char* text;
    // Braces make this a JSON array, so {"source"} is a list of one, while the bare "quickfix" is
    // a string and is treated as if nothing had been asked for. Kinds nest at the dots: "source"
    // takes in "source.fixAll", and "source.organizeImports" does not.
    json only;
    // An empty list is expected both where the kind asked for is not offered and where there is
    // nothing to mend: H-2 is a problem without a fix, and C-2 is no problem.
    std::vector<std::string> kinds;
  } cases[] = {{"T\nc-2\nEND\n", nullptr, {"quickfix", "source.fixAll"}},
               {"T\nc-2\nEND\n", {"source"}, {"source.fixAll"}},
               {"T\nc-2\nEND\n", {"source.fixAll"}, {"source.fixAll"}},
               {"T\nc-2\nEND\n", {"quickfix"}, {"quickfix"}},
               {"T\nc-2\nEND\n", "quickfix", {"quickfix", "source.fixAll"}},  // not a list: all
               {"T\nc-2\nEND\n", {"source.organizeImports"}, {}},
               {"T\nc-2\nEND\n", {"refactor"}, {}},
               {"T\nH-2\nEND\n", nullptr, {}},
               {"T\nC-2\nEND\n", {"source.fixAll"}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + c.only.dump());
    const std::vector<json> messages = served(opened(c.text) + action_request(2, 1, c.only));
    ASSERT_EQ(messages.size(), 3u);
    std::vector<std::string> kinds;
    for (const json& a : messages[2]["result"]) kinds.push_back(a["kind"]);
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST(LanguageServer, FormattingEditsOnTheClientsLines) {
  // (a score, the edits as line:character-line:character=text)
  const struct {
    const char* text;
    // An edit leaves out what is the same at both its ends. In the fourth case "c-2" and its LF
    // become "C-2", "END" and an LF; the last LF is the one already there, so the edit stops at
    // 2:3 and its text ends with END.
    std::vector<std::string> edits;
  } cases[] = {
      {"T\nC-2\nEND\n", {}},
      {"T\nc-2\nEND\n", {"1:0-1:1=C"}},
      {"T\r\nc-2\r\nC-2 \r\nEND\r\n", {"1:0-1:1=C", "2:3-2:4="}},
      {"T\n\xc3\xa9\tc-2\nc-2\n", {"2:0-2:3=C-2\nEND"}},
      {"T\rc-2\rEND\r", {"0:1-3:0=\nC-2\nEND\n"}},
      {"T\nC-2\n\xf0\x9f\x8e\xb5\tx\nc-2\nEND\n", {"3:0-3:1=C"}},
      // Text put in alone, ending with the byte before it: none of the text is changed.
      {"T\nC-2\n", {"2:0-2:0=END\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<json> messages =
        served(opened(c.text) + request(2, "textDocument/formatting",
                                        {{"textDocument", {{"uri", uri}}},
                                         {"options", {{"tabSize", 8}, {"insertSpaces", false}}}}));
    ASSERT_EQ(messages.size(), 3u);
    std::vector<std::string> edits;
    for (const json& e : messages[2]["result"])
      edits.push_back(std::to_string(e["range"]["start"]["line"].get<long>()) + ":" +
                      std::to_string(e["range"]["start"]["character"].get<long>()) + "-" +
                      std::to_string(e["range"]["end"]["line"].get<long>()) + ":" +
                      std::to_string(e["range"]["end"]["character"].get<long>()) + "=" +
                      e["newText"].get<std::string>());
    EXPECT_EQ(edits, c.edits);
  }
}

// A line past 998 characters is read as two, and so makes two rows: the
// hover names the rows the roll has.
TEST(LanguageServer, HoversOnTheRowsOfLongLines) {
  // The tab remark fills the first 998 characters, 4 + 994, so the C-2 after it is read as a line
  // of its own and takes row 2.
  const std::string long_line =
      "T\nC-2\t" + std::string(994, 'x') + "C-2\nE-2\ttempo 60 bpm\nEND\n";
  // Here 4 + 993 characters and the line feed make exactly 998, so the line stays whole and E-2 is
  // row 2.
  const std::string just_under = "T\nC-2\t" + std::string(993, 'x') + "\nE-2\nEND\n";
  const std::string long_header = "T\t" + std::string(996, 'x') + "C-2\nTRANSPOSE,2\nE-2\nEND\n";
  // (the score, the client's line and character, the hover)
  const struct {
    // Pointers let many cases share one long text.
    const std::string* text;
    long line;
    long character;
    const char* shown;
  } cases[] = {
      {&long_line, 1, 0, "'C-2' sounds as C-2, row 1"},
      {&long_line, 1, 500, "A remark, not read: the notes before it are row 1"},
      {&long_line, 1, 997, "A remark, not read: the notes before it are row 1"},
      {&long_line, 1, 998, "'C-2' sounds as C-2, row 2"},
      {&long_line, 2, 0, "'E-2' sounds as E-2, row 3"},
      {&long_line, 3, 0, "END: the score ends here, after row 3"},
      {&just_under, 1, 996, "A remark, not read: the notes before it are row 1"},
      {&just_under, 2, 0, "'E-2' sounds as E-2, row 2"},
      {&long_header, 0, 997, "A remark after the header's tab: not copied into the roll file"},
      {&long_header, 0, 998, "'C-2' sounds as C-2, row 1"},
      {&long_header, 1, 0, "TRANSPOSE: the lines below sound +2 semitones"},
      {&long_header, 2, 0, "'E-2' at TRANSPOSE +2 sounds as F#2, row 2"},
  };
  for (const auto& c : cases) {
    // The first 8 characters name the text well enough; a whole one would put a thousand
    // characters into every failure.
    SCOPED_TRACE(c.text->substr(0, 8) + " " + std::to_string(c.line) + ":" +
                 std::to_string(c.character));
    const std::vector<json> messages = served(
        opened(*c.text) + request(2, "textDocument/hover",
                                  {{"textDocument", {{"uri", uri}}},
                                   {"position", {{"line", c.line}, {"character", c.character}}}}));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2]["result"]["contents"]["value"], c.shown);
  }
}

// The inlay hints count the rows of a long line as the conversion does: the
// line after one of 1001 characters is the third row.
TEST(LanguageServer, InlayHintsCountTheRowsOfLongLines) {
  const std::string text = "T\nC-2\t" + std::string(994, 'x') + "C-2\nE-2\tbar 2\nEND\n";
  const std::vector<json> messages =
      served(opened(text) + request(2, "textDocument/inlayHint",
                                    {{"textDocument", {{"uri", uri}}},
                                     {"range",
                                      {{"start", {{"line", 0}, {"character", 0}}},
                                       {"end", {{"line", 4}, {"character", 0}}}}}}));
  ASSERT_EQ(messages.size(), 3u);
  std::vector<std::string> labels;
  for (const json& hint : messages[2]["result"])
    labels.push_back(std::to_string(hint["position"]["line"].get<long>()) + " " +
                     hint["label"].get<std::string>());
  // The long line gets a single hint, for the first of its two rows. Row 2 has none, and the count
  // moves on to 3 for the line below.
  EXPECT_EQ(labels, (std::vector<std::string>{"1 row 1", "2 row 3, bar 2"}));
}

// Once transposed, the notes a line sounds are those of the first 127
// characters the conversion keeps: none where the last token is cut short
// there, in a line of 127 characters or a longer one.
TEST(LanguageServer, InlayHintsSoundTheNotesOfTheCharactersKept) {
  std::string clears;  // 123 characters
  // 41 times xxx is 123 characters, which leaves room for one whole note and one character more
  // before 127.
  for (int i = 0; i < 41; ++i) clears += "xxx";
  const struct {
    const char* what;
    std::string line;
    // C-2 raised by one semitone sounds C#2. In the other cases the characters kept end in a
    // broken token, "E" or "C-", and then not even the whole C-2 before it is named.
    const char* label;
  } cases[] = {
      {"126 characters", clears + "C-2", "row 1: sounds C#2"},
      {"127, the last token cut short", clears + "C-2E", "row 1"},
      {"129, the last token cut short by the 127 kept", clears + "C-2E-2", "row 1"},
      {"125, the last token cut short", clears + "C-", "row 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "T\nTRANSPOSE,1\n" + c.line + "\nEND\n";
    const std::vector<json> messages =
        served(opened(text) + request(2, "textDocument/inlayHint",
                                      {{"textDocument", {{"uri", uri}}},
                                       {"range",
                                        {{"start", {{"line", 2}, {"character", 0}}},
                                         {"end", {{"line", 2}, {"character", 0}}}}}}));
    ASSERT_EQ(messages.size(), 3u);
    // One hint is expected, so the TRANSPOSE line above and the END line below must give none for
    // this range.
    ASSERT_EQ(messages[2]["result"].size(), 1u);
    EXPECT_EQ(messages[2]["result"][0]["position"]["line"], 2);
    EXPECT_EQ(messages[2]["result"][0]["label"], c.label);
  }
}

TEST(LanguageServer, HoversOnTheHeaderRemarksAndRests) {
  // Each \xc3\xa9 is two bytes and one UTF-16 unit. That puts the tab at character 7, not at byte
  // 9, and so character 6 is still the header and 7 already the remark.
  const char* const text = "Ode \xc3\xa9t\xc3\xa9\tby me\nC-2\tbar 12 x\n\n\tla\nC-2\nEND\n";
  // (the client's line and character, the hover; null for none)
  const struct {
    long line;
    long character;
    // The words "bar 12" cover characters 4 to 9, and the place just behind them, 10, still counts
    // as the bar; 11 is the remark again. The place behind the note C-2, in contrast, has no
    // hover. Lines without notes count as rows, so the last C-2 is row 4.
    const char* shown;
  } cases[] = {
      {0, 0, "The header, copied into the roll file as it stands: 'Ode \xc3\xa9t\xc3\xa9'"},
      {0, 6, "The header, copied into the roll file as it stands: 'Ode \xc3\xa9t\xc3\xa9'"},
      {0, 7, "A remark after the header's tab: not copied into the roll file"},
      {1, 3, "A remark, not read: the notes before it are row 1"},
      {1, 4, "bar 12 begins at row 1"},
      {1, 10, "bar 12 begins at row 1"},
      {1, 11, "A remark, not read: the notes before it are row 1"},
      {2, 0, "A beat of rest: row 2"},
      {3, 2, "A remark, not read: this line is a beat of rest, row 3"},
      {4, 3, nullptr},
      {5, 0, "END: the score ends here, after row 4"},
      {6, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.character));
    const std::vector<json> messages = served(
        opened(text) + request(2, "textDocument/hover",
                               {{"textDocument", {{"uri", uri}}},
                                {"position", {{"line", c.line}, {"character", c.character}}}}));
    ASSERT_EQ(messages.size(), 3u);
    // A place with nothing to tell is answered with a null result, and not with an empty text or
    // an error.
    if (c.shown)
      EXPECT_EQ(messages[2]["result"]["contents"]["value"], c.shown);
    else
      EXPECT_TRUE(messages[2]["result"].is_null()) << messages[2];
  }
  // A header that reads END ends the score: nothing after it is a note.
  const std::vector<json> ended = served(
      opened("END\nC-2\n") +
      request(2, "textDocument/hover",
              {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 1}}}}) +
      request(3, "textDocument/hover",
              {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 1}}}}));
  // Two hovers follow the open here, which makes four messages in all.
  ASSERT_EQ(ended.size(), 4u);
  EXPECT_EQ(ended[2]["result"]["contents"]["value"],
            "The header reads END: the score ends here, and the roll has no rows");
  EXPECT_TRUE(ended[3]["result"].is_null());
}

TEST(LanguageServer, MessagesShowTheTextAsTheEditorDoes) {
  // (a note line, the start of the message of its first problem)
  const struct {
    // Some literals are split because a hex escape takes every hex digit after it: \xa9 followed
    // directly by C would be read as one longer escape.
    const char* line;
    // A token is three bytes, and a character counts as shown when it lies whole within them. In
    // "CC\xc3\xa9" the cut falls inside the last character, so its first byte is written out as
    // \xC3. The backslash is written \x5C, which keeps a real one from looking like the start of
    // such an escape.
    const char* message;
  } cases[] = {{"\xc3\xa9"
                "C-2",
                "'\xc3\xa9"
                "C' is not a note"},
               {"C-2C\xc3\xa9", "'C\xc3\xa9' is not a note"},
               {"C-2CC\xc3\xa9", "'CC\\xC3' is not a note"},
               {"C\x01-", "'C\\x01-' is not a note"},
               {"\xe2\x99\xaa", "'\xe2\x99\xaa' is not a note"},
               // The first and last characters of three bytes from E0,
               // DEVANAGARI A among them, the last of three bytes, and the
               // first of two.
               {"\xe0\xa0\x80", "'\xe0\xa0\x80' is not a note"},
               {"\xe0\xa4\x85", "'\xe0\xa4\x85' is not a note"},
               {"\xe0\xbf\xbf", "'\xe0\xbf\xbf' is not a note"},
               {"\xef\xbf\xbf", "'\xef\xbf\xbf' is not a note"},
               {"C\xc2\x80", "'C\xc2\x80' is not a note"},
               {"C\\-", "'C\\x5C-' is not a note"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<json> messages = served(opened(std::string("T\n") + c.line + "\nEND\n"));
    ASSERT_EQ(messages.size(), 2u);
    ASSERT_FALSE(messages[1]["params"]["diagnostics"].empty());
    const std::string message = messages[1]["params"]["diagnostics"][0]["message"];
    // The comparison stops at the length of the expected start, so words that follow it in the
    // message are free to change.
    EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message);
  }
}

TEST(LanguageServer, LoneCrActionMakesEachAnLf) {
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8);
    // A client that offers no encoding gets UTF-16, the default of the protocol; one that offers
    // utf-8 gets positions in bytes.
    const json offered =
        utf8 ? json{{"general", {{"positionEncodings", {"utf-8"}}}}} : json::object();
    const std::vector<json> messages = served(
        request(1, "initialize", {{"capabilities", offered}}) +
        notification(
            "textDocument/didOpen",
            {{"textDocument",
              {{"uri", uri}, {"languageId", "vok"}, {"text", "T\r\xc3\xa9\tx\rC-2\r\nEND\r"}}}}) +
        action_request(2, 0, {"quickfix"}));
    ASSERT_EQ(messages.size(), 3u);
    const json& actions = messages[2]["result"];
    // The request asks for quick fixes alone, so the one action has to cover all the lone CRs of
    // the text, not just the one on the line asked about.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]["title"], "End the lines with LF");
    EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "lone-cr");
    std::vector<std::string> edits;
    for (const json& e : actions[0]["edit"]["changes"][uri])
      edits.push_back(std::to_string(e["range"]["start"]["line"].get<long>()) + ":" +
                      std::to_string(e["range"]["start"]["character"].get<long>()) + "-" +
                      std::to_string(e["range"]["end"]["line"].get<long>()) + ":" +
                      std::to_string(e["range"]["end"]["character"].get<long>()) + "=" +
                      e["newText"].get<std::string>());
    const std::vector<std::string> wanted = {"0:1-1:0=\n", utf8 ? "1:4-2:0=\n" : "1:3-2:0=\n",
                                             "3:3-4:0=\n"};
    EXPECT_EQ(edits, wanted);
  }
}

// The semantic tokens of |text| as line:character+length type/modifiers.
std::vector<std::string> tokens_of(const std::string& text, bool utf8 = false) {
  const json offered =
      utf8 ? json{{"general", {{"positionEncodings", {"utf-8"}}}}} : json::object();
  const std::vector<json> messages = served(
      request(1, "initialize", {{"capabilities", offered}}) +
      notification("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "vok"}, {"text", text}}}}) +
      request(2, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}}));
  EXPECT_EQ(messages.size(), 3u);
  // An ASSERT cannot be used in a function that returns a value, so the count is checked again
  // here before the messages are indexed.
  if (messages.size() != 3) return {};
  // The type of a token is sent as an index into the list the server gave in its answer to
  // initialize, so names are looked up there rather than by fixed numbers.
  const json& legend = messages[0]["result"]["capabilities"]["semanticTokensProvider"]["legend"];
  const json& data = messages[2]["result"]["data"];
  std::vector<std::string> found;
  long line = 0;
  long character = 0;
  // Each token is five numbers: lines down from the last token, characters along, length, type and
  // modifiers.
  for (std::size_t i = 0; i + 5 <= data.size(); i += 5) {
    // The characters are counted from the last token while the line stays the same and from the
    // start of the line otherwise. After a token at 1:0, a pair 0, 3 means 1:3, and a pair 1, 0
    // means 2:0.
    if (data[i] != 0) character = 0;
    line += data[i].get<long>();
    character += data[i + 1].get<long>();
    found.push_back(std::to_string(line) + ":" + std::to_string(character) + "+" +
                    std::to_string(data[i + 2].get<long>()) + " " +
                    legend["tokenTypes"][data[i + 3].get<std::size_t>()].get<std::string>() +
                    (data[i + 4] != 0 ? "/deprecated" : ""));
  }
  return found;
}

TEST(LanguageServer, SemanticTokensOnTheClientsLines) {
  const std::string text =
      "T\tbar 1\nC-2xxxC-5\t\xc3\xa9 bar 2\r\n\tx\rC-2\nTRANSPOSE, -5 down\nC-5E-2\nEND\nC-2\n";
  // C-5 lies above the comb both as written and at TRANSPOSE -5, where it sounds G-4, so it is
  // marked deprecated both times. Neither the header nor the C-2 after END has a token, and the
  // C-2 behind the lone CR has none either, as that CR starts a new line for the client but not
  // for the score.
  const std::vector<std::string> utf16 = {"1:0+3 enumMember",
                                          "1:3+3 operator",
                                          "1:6+3 enumMember/deprecated",
                                          "1:9+3 comment",
                                          "1:12+5 label",
                                          "2:0+1 rest",
                                          "2:1+1 comment",
                                          "4:0+9 keyword",
                                          "4:11+2 number",
                                          "5:0+3 enumMember/deprecated",
                                          "5:3+3 enumMember",
                                          "6:0+3 keyword"};
  EXPECT_EQ(tokens_of(text), utf16);
  std::vector<std::string> utf8 = utf16;
  // The remark before "bar 2" is a tab, \xc3\xa9 and a blank: 3 units of UTF-16 but 4 bytes. The
  // label after it therefore moves from 12 to 13, and the other tokens stay put.
  utf8[3] = "1:9+4 comment";
  utf8[4] = "1:13+5 label";
  EXPECT_EQ(tokens_of(text, true), utf8);
  // A character of three bytes from E0 (DEVANAGARI A), one unit of UTF-16.
  const std::string devanagari = "T\nC-2\t\xe0\xa4\x85 bar 2\nEND\n";
  const std::vector<std::string> devanagari16 = {"1:0+3 enumMember", "1:3+3 comment", "1:6+5 label",
                                                 "2:0+3 keyword"};
  EXPECT_EQ(tokens_of(devanagari), devanagari16);
  const std::vector<std::string> devanagari8 = {"1:0+3 enumMember", "1:3+5 comment", "1:8+5 label",
                                                "2:0+3 keyword"};
  EXPECT_EQ(tokens_of(devanagari, true), devanagari8);
  // The notes the conversion reads, in the first 127 characters of a line.
  std::string notes;
  for (int i = 0; i < 50; ++i) notes += "C-2";
  // 50 notes are 150 characters. The first 127 hold 42 whole ones, 42 * 3 = 126, and the END line
  // adds the last token.
  EXPECT_EQ(tokens_of("T\n" + notes + "\nEND\n").size(), 43u);
}

TEST(LanguageServer, CompletionWhereNotesAreWritten) {
  // (a score, the client's line and character, how many items, the first,
  // where the text they replace starts)
  const struct {
    const char* text;
    long line;
    long character;
    // An empty line offers two items more than a place behind a note, which has the 30 notes
    // alone. At TRANSPOSE,20 the lowest note would have to be written one semitone below C-0,
    // which has no name, so the list starts at C-0 and holds 29 + 2 = 31.
    std::size_t items;
    // The names are those to write, not those that sound: at TRANSPOSE,-20 the lowest note, G-1,
    // has to be written D#3. By the case after it, a later TRANSPOSE,0 leaves the shift as it was.
    const char* first;
    // The text replaced starts at the token under the cursor, counted in steps of three bytes.
    // \xe0\xa0\x80 fills one such step but is one unit of UTF-16, so the E behind it and C-2
    // starts at character 4.
    long from;
  } cases[] = {{"T\n\nEND\n", 1, 0, 32, "G-1", 0},
               {"T\nC-2E\nEND\n", 1, 4, 30, "G-1", 3},
               {"T\nC-2E\nEND\n", 1, 3, 30, "G-1", 3},
               {"T\nTRANSPOSE,20\n\nEND\n", 2, 0, 31, "C-0", 0},
               {"T\nTRANSPOSE,-20\n\nEND\n", 2, 0, 32, "D#3", 0},
               {"T\nTRANSPOSE,-20\nTRANSPOSE,0\n\nEND\n", 3, 0, 32, "D#3", 0},
               {"T\r\n\xc3\xa9\t\r\nC-2\r\nEND\r\n", 2, 3, 30, "G-1", 3},
               {"T\n\xe0\xa0\x80"
                "C-2E\nEND\n",
                1, 5, 30, "G-1", 4},
               {"T\rx\n\nEND\n", 2, 0, 32, "G-1", 0},
               {"T\nC-2\tx\nEND\n", 1, 5, 0, nullptr, 0},
               {"T\nTRANSPOSE,2\nEND\n", 1, 4, 0, nullptr, 0},
               {"T\nEND\n\n", 2, 0, 0, nullptr, 0},
               {"END\n\n", 1, 0, 0, nullptr, 0},
               {"T\n\nEND\n", 0, 0, 0, nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + std::string(" at ") + std::to_string(c.line) + ":" +
                 std::to_string(c.character));
    const std::vector<json> messages = served(
        opened(c.text) + request(2, "textDocument/completion",
                                 {{"textDocument", {{"uri", uri}}},
                                  {"position", {{"line", c.line}, {"character", c.character}}}}));
    ASSERT_EQ(messages.size(), 3u);
    const json& items = messages[2]["result"]["items"];
    ASSERT_EQ(items.size(), c.items);
    // Remarks, TRANSPOSE lines, the header and lines after END offer nothing, so there is no first
    // item to look at.
    if (c.items == 0) continue;
    EXPECT_EQ(items[0]["label"], c.first);
    EXPECT_EQ(items[0]["textEdit"]["range"]["start"]["line"], c.line);
    EXPECT_EQ(items[0]["textEdit"]["range"]["start"]["character"], c.from);
    // The replaced range ends at the cursor. With the cursor in front of the E, at 3, it is empty
    // and the E stays.
    EXPECT_EQ(items[0]["textEdit"]["range"]["end"]["character"], c.character);
  }
}

// What each answer says, in order: its id and its error code (0 for a result),
// or the method of a message the server sends of its own.
std::string summary_of(const std::vector<json>& answers) {
  std::string out;
  for (const json& a : answers) {
    if (!out.empty()) out += ' ';
    if (a.contains("method"))
      out += a["method"].get<std::string>();
    else
      out += a["id"].dump() + ":" +
             std::to_string(a.contains("error") ? a["error"].value("code", 1) : 0);
  }
  return out;
}

TEST(LanguageServer, MethodsTakenByWhatTheyAreAndWhenTheyCome) {
  const json open = {{"textDocument", {{"uri", uri}, {"languageId", "vok"}, {"text", "T\nC-2\n"}}}};
  const json at = {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 0}}}};
  const std::string start = request(1, "initialize", json::object());
  // Most cases end with this request, so its "9:0" in the answers shows that the server was still
  // serving after the message under test.
  const std::string stop = request(9, "shutdown", nullptr);
  const std::string bye = notification("exit", nullptr);
  // (the messages after initialize, the answers, the exit status)
  const struct {
    std::string messages;
    // Method names have to match exactly: another case or a blank at the end gives -32601. A
    // shutdown without an id does nothing, as the real one after it is still answered 9:0, where a
    // second shutdown gets -32600. After shutdown a didOpen publishes no diagnostics.
    const char* answers;
    // The status is 0 when a shutdown request came before exit and 1 when none did. An exit ends
    // the reading at once, so in the last case the shutdown behind it is not answered and does not
    // count.
    int status;
  } cases[] = {
      {request(2, "frob/nicate", at) + stop + bye, "1:0 2:-32601 9:0", 0},
      {notification("frob/nicate", at) + stop + bye, "1:0 9:0", 0},
      {request(2, "textdocument/hover", at) + stop + bye, "1:0 2:-32601 9:0", 0},
      {request(2, "textDocument/hover ", at) + stop + bye, "1:0 2:-32601 9:0", 0},
      {notification("$/cancelRequest", {{"id", 1}}) +
           notification("$/setTrace", {{"value", "off"}}) + stop + bye,
       "1:0 9:0", 0},
      {request(2, "$/frob", json::object()) + stop + bye, "1:0 2:-32601 9:0", 0},
      {request(2, "initialize", json::object()) + stop + bye, "1:0 2:-32600 9:0", 0},
      // A request's method without an id is a notification: never answered.
      {notification("initialize", json::object()) + stop + bye, "1:0 9:0", 0},
      {notification("textDocument/hover", at) + notification("shutdown", nullptr) + stop + bye,
       "1:0 9:0", 0},
      {notification("textDocument/didOpen", open) + notification("textDocument/hover", at) +
           request(2, "textDocument/hover", at) + stop + bye,
       "1:0 textDocument/publishDiagnostics 2:0 9:0", 0},
      {stop + request(3, "textDocument/hover", at) + request(4, "frob/nicate", at) +
           request(5, "shutdown", nullptr) + request(6, "initialize", json::object()) + bye,
       "1:0 9:0 3:-32600 4:-32600 5:-32600 6:-32600", 0},
      {stop + notification("textDocument/didOpen", open) + notification("frob/nicate", at) +
           notification("$/cancelRequest", {{"id", 1}}) + bye,
       "1:0 9:0", 0},
      {notification("textDocument/didOpen", open) + request(2, "textDocument/hover", at) + bye,
       "1:0 textDocument/publishDiagnostics 2:0", 1},
      {request(2, "textDocument/hover", json::object()) + stop + bye, "1:0 2:-32602 9:0", 0},
      {notification("textDocument/didOpen", json::object()) + stop + bye, "1:0 9:0", 0},
      {bye + stop, "1:0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    // -1 is neither of the two statuses expected, so a value that was not filled in would show.
    int status = -1;
    EXPECT_EQ(summary_of(served(start + c.messages, &status)), c.answers);
    EXPECT_EQ(status, c.status);
  }
  // Before initialize, requests are answered as after it.
  int status = -1;
  EXPECT_EQ(summary_of(served(notification("textDocument/didOpen", open) +
                                  request(2, "textDocument/hover", at) + stop + bye,
                              &status)),
            "textDocument/publishDiagnostics 2:0 9:0");
  EXPECT_EQ(status, 0);
}

TEST(LanguageServer, EndsWhenItsAnswersCannotBeWritten) {
  const std::string input = request(1, "initialize", json::object()) +
                            request(2, "shutdown", nullptr) + notification("exit", nullptr);
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable);
    std::FILE* in = stream_of(input);
    // Writing to a stream opened for reading fails, which stands in for a client that has gone
    // away.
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
