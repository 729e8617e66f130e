/*
 * Checks, reads and writes the measurements of a strip around one table that ties each figure's
 * name and limits to its struct member. Text from a caller and numbers from a JSON file both end
 * in set_value(), which holds the range check. A file is also tested for how its figures fit
 * together, and replaces the caller's profile only when everything passed; the drawing positions
 * are then plain arithmetic on the profile.
 */
#include "strip_profile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "shown_text.h"

// Both limits are inclusive. read_profile() matches members by these names, so renaming one makes
// existing files fail; profile_text() writes in this order.
const profile_figure profile_figures[profile_figure_count] = {
    {"width", "the strip's width", 20, 300, &strip_profile::width},
    {"lane_pitch", "the distance between two lanes", 0.5, 10, &strip_profile::lane_pitch},
    {"beat", "the length of one beat", 1, 100, &strip_profile::beat},
    {"hole", "a hole's width", 0.2, 10, &strip_profile::hole},
    {"repeat", "the least distance before a tooth sounds again", 0, 100, &strip_profile::repeat},
};

namespace {

std::string millimetres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Writes the member only after the check passes, so a refused value leaves the old one in place.
bool set_value(strip_profile* profile, const profile_figure& figure, double value,
               std::string* why) {
  // NaN compares false with both limits, so without isfinite() it would be stored.
  if (!std::isfinite(value) || value < figure.low || value > figure.high) {
    *why = std::string(figure.name) + " (" + figure.meaning + ") takes millimetres from " +
           millimetres(figure.low) + " to " + millimetres(figure.high);
    return false;
  }
  profile->*figure.field = value;
  return true;
}

}  // namespace

bool set_profile_figure(strip_profile* profile, const profile_figure& figure,
                        const std::string& text, std::string* why) {
  // A plain decimal: strtod alone would take blanks, signs, "inf" and hex.
  const bool plain = !text.empty() && text.size() <= 24 &&
                     text.find_first_not_of("0123456789.") == std::string::npos;
  char* end = nullptr;
  const double value = plain ? std::strtod(text.c_str(), &end) : NAN;
  // strtod stops at the first character it cannot use: "1.2.3" leaves ".3" and "." is left whole,
  // so both are refused. Passing NAN gets the message with the figure's limits without changing
  // the profile. How the figures fit together is not checked here; that takes profile_fits().
  if (!plain || end == nullptr || *end != '\0') {
    set_value(profile, figure, NAN, why);
    return false;
  }
  return set_value(profile, figure, value, why);
}

bool read_profile(std::istream& in, strip_profile* profile, std::string* why) {
  std::string text;
  char block[4096];
  // The last, partly filled block makes read() fail though bytes arrived; gcount() keeps them.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    text.append(block, static_cast<std::size_t>(in.gcount()));
    if (text.size() > profile_limit) {
      *why = "a profile is a small JSON object, not over 64 KiB";
      return false;
    }
  }
  // Nesting is checked before parsing, so that no text nests the parser deep.
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Brackets inside a string do not nest, and the character after a backslash is skipped so that
    // \" does not end the string.
    if (quoted) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '{' || c == '[') {
      if (++depth > 2) {
        *why = "a profile is one JSON object of numbers";
        return false;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  // The parser ends the text at a NUL, so that what follows one would go unread.
  const bool nul = text.find('\0') != std::string::npos;
  const nlohmann::json json = nul ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    *why = "a profile is one JSON object of numbers, such as {\"beat\": 8}";
    return false;
  }
  // Works on a copy: members left out keep the caller's values, and a failure further on leaves
  // the caller's profile as it was.
  strip_profile read = *profile;
  for (const auto& member : json.items()) {
    const profile_figure* figure = nullptr;
    for (const profile_figure& f : profile_figures)
      if (member.key() == f.name) figure = &f;
    if (figure == nullptr) {
      std::string names;
      for (const profile_figure& f : profile_figures)
        names += std::string(names.empty() ? "" : ", ") + f.name;
      *why = "a profile knows " + names + ", not '" + shown(member.key()) + "'";
      return false;
    }
    if (!member.value().is_number()) {
      *why = std::string(figure->name) + " takes a number of millimetres";
      return false;
    }
    if (!set_value(&read, *figure, member.value().get<double>(), why)) return false;
  }
  // Tested after the last member, since figures may fit only together: a lane_pitch of 3 needs
  // 88.8 mm with the default hole, so it passes only if the same file also widens the strip.
  if (!profile_fits(read, why)) return false;
  *profile = read;
  return true;
}

bool profile_fits(const strip_profile& profile, std::string* why) {
  // 30 lanes have 29 gaps, plus half a hole at either side: by default 29 * 2 + 1.8 = 59.8 of 70
  // mm.
  if (29 * profile.lane_pitch + profile.hole > profile.width) {
    *why = "30 lanes " + millimetres(profile.lane_pitch) + " mm apart, with holes of " +
           millimetres(profile.hole) + " mm, do not fit on a strip " + millimetres(profile.width) +
           " mm wide";
    return false;
  }
  if (profile.hole >= profile.lane_pitch) {
    *why = "holes of " + millimetres(profile.hole) + " mm run into each other in lanes " +
           millimetres(profile.lane_pitch) + " mm apart";
    return false;
  }
  return true;
}

double lane_centre(const strip_profile& profile, int note) {
  // 14.5 is midway between lanes 0 and 29. By default lane 0 lies at 35 - 29 = 6 mm and lane 29 at
  // 64 mm.
  return profile.width / 2 + (note - 14.5) * profile.lane_pitch;
}

double row_pitch(const strip_profile& profile, int rows_per_beat) {
  // A count of zero or less is taken as one row a beat, which avoids dividing by zero; 4 rows in a
  // beat of 8 mm give 2 mm.
  return profile.beat / (rows_per_beat > 0 ? rows_per_beat : 1);
}

std::string profile_text(const strip_profile& profile) {
  std::string text = "{\n";
  for (int i = 0; i < profile_figure_count; ++i) {
    const profile_figure& f = profile_figures[i];
    text += std::string("  \"") + f.name + "\": " + millimetres(profile.*f.field) +
            (i + 1 < profile_figure_count ? ",\n" : "\n");
  }
  return text + "}\n";
}
