// Fuzz target: arbitrary bytes as the stream a client sends to vok lsp, cut
// into messages by the framing. Whatever comes, no body is longer than its
// limit or than what came, and the depth scan agrees with the JSON parser on
// every body it accepts (or counts more, after a NUL, where the parser stops). The same bytes, cut
// at each NUL into pieces and each piece sent as a body, every other one after a header with a bad
// length and a piece of junk, must come back as those pieces, each bad header refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp_framing.h"

namespace {

using json = nlohmann::json;

// The deepest nesting the parser meets, and whether the text is JSON.
struct depth_sax : nlohmann::json_sax<json> {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool enter() {
    if (++depth > deepest) deepest = depth;
    return true;
  }
  bool leave() {
    --depth;
    return true;
  }
  bool null() override { return true; }
  bool boolean(bool /*value*/) override { return true; }
  bool number_integer(number_integer_t /*value*/) override { return true; }
  bool number_unsigned(number_unsigned_t /*value*/) override { return true; }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return true; }
  bool string(string_t& /*value*/) override { return true; }
  bool binary(binary_t& /*value*/) override { return true; }
  bool start_object(std::size_t /*size*/) override { return enter(); }
  bool key(string_t& /*value*/) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t /*size*/) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t /*at*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*e*/) override {
    return false;
  }
};

std::FILE* stream_of(const std::string& bytes) {
  std::FILE* in = std::tmpfile();
  if (!in || std::fwrite(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
  std::rewind(in);
  return in;
}

// Each body read from |bytes|, "\x01bad" for a header refused; |total| gets
// the bytes of the bodies alone.
std::vector<std::string> frames_of(const std::string& bytes, std::size_t* total) {
  std::FILE* in = stream_of(bytes);
  frame_reader reader;
  reader.in = in;
  std::vector<std::string> frames;
  std::string body;
  std::string why;
  frame_status status;
  while ((status = read_frame(&reader, &body, &why)) != frame_status::end) {
    if (status == frame_status::bad && why.empty()) std::abort();
    if (status == frame_status::body) *total += body.size();
    frames.push_back(status == frame_status::bad ? "\x01"
                                                   "bad"
                                                 : body);
  }
  std::fclose(in);
  return frames;
}

bool names_a_length(const std::string& piece) {
  std::string lower;
  for (const char c : piece) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower.find("content-length:") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::size_t total = 0;
  for (const std::string& body : frames_of(bytes, &total)) {
    if (body.size() > largest_message) std::abort();
    depth_sax sax;
    // The parser stops at a NUL, the scan does not: it may count more there.
    const std::size_t scanned = json_depth(body, size);
    if (json::sax_parse(body, &sax) &&
        (scanned < sax.deepest || (scanned != sax.deepest && body.find('\0') == std::string::npos)))
      std::abort();
  }
  if (total > size) std::abort();

  std::vector<std::string> pieces(1);
  for (const char c : bytes) {
    if (c == '\0')
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  std::string stream;
  std::vector<std::string> wanted;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i % 2 == 1) {
      // A bad length, then junk that names no length, as the piece before.
      if (names_a_length(pieces[i - 1])) return 0;
      stream += "Content-Length: -" + std::to_string(i) + "\r\n\r\n" + pieces[i - 1];
      wanted.emplace_back(
          "\x01"
          "bad");
    }
    stream += "Content-Length: " + std::to_string(pieces[i].size()) + "\r\n\r\n" + pieces[i];
    wanted.push_back(pieces[i]);
  }
  std::size_t sent = 0;
  if (frames_of(stream, &sent) != wanted) std::abort();
  return 0;
}
