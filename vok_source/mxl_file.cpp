/*
 * Finds the score in a zip archive held in memory and unpacks it. The directory is read first, the
 * score's path comes from the container or else from the entry names, and that entry goes to
 * |xml|.
 */
#include "mxl_file.h"

#include <vector>

#include "musicxml.h"
#include "zip_archive.h"

namespace {

bool ends_with(const std::string& text, const char* end) {
  const std::string e = end;
  // The text must be longer than the ending, so a bare ".xml" does not match.
  return text.size() > e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

bool unpack_mxl(const std::string& data, std::string* xml, std::string* why) {
  std::vector<zip_entry> entries;
  if (!read_zip_directory(data.data(), data.size(), &entries, why)) return false;
  // The container names the score; an archive without one is taken to hold
  // it as its only MusicXML file outside META-INF.
  std::string path;
  if (const zip_entry* container = find_zip_entry(entries, "META-INF/container.xml")) {
    std::string text;
    if (!unpack_zip_entry(data.data(), *container, std::size_t{1} << 20, &text, why) ||
        !score_path_of_container(text, &path, why))
      return false;
  } else {
    // The first match in directory order wins: once |path| is set, later scores are passed over.
    for (const zip_entry& e : entries)
      if (e.name.compare(0, 9, "META-INF/") != 0 &&
          (ends_with(e.name, ".xml") || ends_with(e.name, ".musicxml")) && path.empty())
        path = e.name;
    if (path.empty()) {
      *why = "a zip archive without a MusicXML score in it";
      return false;
    }
  }
  const zip_entry* score = find_zip_entry(entries, path);
  if (!score) {
    *why = "the archive has no '" + path + "', which its container names as the score";
    return false;
  }
  return unpack_zip_entry(data.data(), *score, musicxml_limit, xml, why);
}
