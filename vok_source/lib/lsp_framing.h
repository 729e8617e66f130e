// The base of the language server's messages, below JSON-RPC: a block of
// header lines whose Content-Length gives the body's bytes as a plain decimal
// number, then the body; after a header block that gives no usable length the
// input is searched for the next Content-Length, so that one bad message costs
// no more than itself. And the nesting depth of a JSON text, found in one pass
// without parsing it, so that no deeper message reaches the parser.
#ifndef VOK_LSP_FRAMING_H
#define VOK_LSP_FRAMING_H

#include <cstddef>
#include <cstdio>
#include <string>

constexpr std::size_t largest_message = 64u << 20;  // bytes a body may have
constexpr std::size_t deepest_message = 100;        // levels of arrays and objects

// The value of a Content-Length header, the text after the colon: an optional
// space, then only decimal digits, of a number no larger than largest_message.
// False for anything else ("-1", "+5", "5x", "", "  5", a number past the limit).
bool read_content_length(const std::string& value, std::size_t* length);

enum class frame_status {
  body,  // a body of the length its header gave
  bad,   // the header block gave no usable length; |why| says how
  end    // the input ended, within a message or between two
};

struct frame_reader {
  std::FILE* in = nullptr;
  bool resync = false;  // after a bad header block: search for the next one
};

// Reads the next message into |body|, or says why it could not. After
// frame_status::bad the next call first skips to the next Content-Length.
frame_status read_frame(frame_reader* r, std::string* body, std::string* why);

// The deepest nesting of arrays and objects in the JSON text |text| (0 for a
// scalar), counting brackets outside strings; it stops counting past |stop|,
// returning stop + 1, so that the scan is one pass at most.
std::size_t json_depth(const std::string& text, std::size_t stop);

#endif  // VOK_LSP_FRAMING_H
