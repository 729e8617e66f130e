/*
 * Turns the bytes of a score into the expected roll and error message, favouring plain steps over
 * speed. The score is first cut into lines; the first becomes the header, and each later one is an
 * END, a TRANSPOSE or a row of three-character tokens. The amount set by a TRANSPOSE line holds
 * for the rows after it until another changes it. Conversion stops at the first END or error, and
 * the roll keeps the rows gathered up to then.
 */
#include "reference_converter.h"

#include <climits>

namespace {

const char* const notes[] = {
    "G-1", "G#1", "A-1", "A#1", "B-1", "C-2", "C#2", "D-2", "D#2", "E-2",
    "F-2", "F#2", "G-2", "G#2", "A-2", "A#2", "B-2", "C-3", "C#3", "D-3",
    "D#3", "E-3", "F-3", "F#3", "G-3", "G#3", "A-3", "A#3", "B-3", "C-4",
};

}  // namespace

std::vector<std::string> reference_lines(const std::string& score) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < score.size()) {
    std::string chunk;
    // The line feed counts towards the 998, so 998 plain characters and then a line feed give two
    // lines, the second one empty.
    while (at < score.size() && chunk.size() < 998) {
      const char c = score[at++];
      chunk += c;
      if (c == '\n') break;
    }
    std::string line;
    for (const char c : chunk) {
      if (c == '\t' || c == '\r' || c == '\n' || c == '\0') break;
      line += c;
    }
    lines.push_back(line.substr(0, 127));
  }
  return lines;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Position 9 is the character just after TRANSPOSE. Without a comma there, or without a digit
// after the blanks and one optional sign, the current amount stays.
int amount_of(const std::string& line, int current) {
  std::size_t p = 9;
  if (p >= line.size() || line[p] != ',') return current;
  ++p;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\v' || line[p] == '\f')) ++p;
  bool negative = false;
  if (p < line.size() && (line[p] == '-' || line[p] == '+')) negative = line[p++] == '-';
  if (p >= line.size() || !is_digit(line[p])) return current;
  long long value = 0;
  for (; p < line.size() && is_digit(line[p]); ++p) {
    value = value * 10 + (line[p] - '0');
    // The cap lies far beyond the range of int, so endless digits cannot overflow and the clamps
    // below still apply.
    if (value > 1LL << 40) value = 1LL << 40;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

std::string reference_transpose(std::string t, int amount) {
  if (t == "xxx") return t;
  if (t.size() >= 2 && t[1] == 'b') {
    // A has no letter before it in the scale, so Ab becomes G#. Cb becomes B#, which the name list
    // lacks, so stepping leaves it there.
    t[0] = t[0] == 'A' ? 'G' : static_cast<char>(t[0] - 1);
    t[1] = '#';
  }
  const std::string names = "C-C#D-D#E-F-F#G-G#A-A#B-";
  while (amount != 0 && t.size() >= 2) {
    const std::size_t at = names.find(t.substr(0, 2));
    // Each name takes two characters, so an odd position is a match across two names, such as "-C"
    // at 1.
    if (at == std::string::npos || at % 2 != 0) break;
    if (amount < 0) {
      // The octave number changes between B and C: C-2 down one wraps from position 0 to 22 and
      // gives B-1.
      if (at == 0 && t.size() == 3) t[2] = static_cast<char>(t[2] - 1);
      t.replace(0, 2, names.substr((at + 22) % 24, 2));
      ++amount;
    } else {
      if (at == 22 && t.size() == 3) t[2] = static_cast<char>(t[2] + 1);
      t.replace(0, 2, names.substr((at + 2) % 24, 2));
      --amount;
    }
  }
  return t;
}

reference_result reference_convert(const std::string& score, const std::string& source_name) {
  const std::vector<std::string> lines = reference_lines(score);
  const std::string header = lines.empty() ? "" : lines[0];
  reference_result result{false, "VOK,1.1\n" + header + "\n@@@@@\n", ""};
  if (header == "END") {
    result.converted = true;
    result.roll += "END\n";
    return result;
  }
  int amount = 0;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line == "END") {
      result.converted = true;
      result.roll += "END\n";
      return result;
    }
    if (line.compare(0, 9, "TRANSPOSE") == 0) {
      amount = amount_of(line, amount);
      // A first TRANSPOSE line without a readable number keeps the amount at 0 and so ends here
      // too.
      if (amount == 0 || amount < -20 || amount > 20) {
        result.message = "Invalid transpose (" + std::to_string(amount) + ")\n";
        return result;
      }
      continue;
    }
    unsigned bits[5] = {};
    for (std::size_t at = 0; at < line.size(); at += 3) {
      // At the end of a line this may be only one or two characters, which match no note and end
      // the conversion.
      const std::string original = line.substr(at, 3);
      const std::string token = reference_transpose(original, amount);
      int k = -1;
      for (int i = 0; i < 30; ++i)
        if (token == notes[i]) k = i;
      if (k >= 0) {
        // Six notes share a character, the lowest in the highest bit: D-2 is k = 7, so it sets
        // 0x10 in bits[1], written as 0x50.
        bits[k / 6] |= 0x20U >> (k % 6);
      } else if (token == "xxx") {
        // The fifth character keeps its notes.
        bits[0] = bits[1] = bits[2] = bits[3] = 0;
      } else {
        std::string shown;
        // Stepping can produce a NUL: a third character of 0xFF after "B-" wraps to 0 when raised
        // by one.
        for (const char c : token)
          if (c != '\0') shown += c;
        result.message = shown + " Not known\n";
        if (token != original) result.message += "- originally " + original + " in source file\n";
        return result;
      }
    }
    for (const unsigned b : bits) result.roll += static_cast<char>(0x40 | b);
    result.roll += '\n';
  }
  result.message = "No END line in " + source_name + "\n";
  return result;
}
