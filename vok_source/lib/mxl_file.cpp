/*
 * Resolves which entry of a zip archive is the score, then unpacks it. A container, when present,
 * decides the path alone; without one the entry names are searched. Because the choice needs just
 * the entry list and the container's text, a caller with its own unpacker can run mxl_container()
 * and mxl_score() in that order and skip unpack_mxl().
 */
#include "mxl_file.h"

#include "file_kind.h"
#include "musicxml.h"
#include "shown_text.h"

const zip_entry* mxl_container(const std::vector<zip_entry>& entries) {
  return find_zip_entry(entries, "META-INF/container.xml");
}

bool mxl_score(const std::vector<zip_entry>& entries, std::string* container,
               const zip_entry** score, problem* why) {
  std::string path;
  if (entries.empty()) {
    why->message = "an empty zip archive, with no files in it";
    return false;
  }
  // A container that cannot be followed ends the search with its error; the names are not tried
  // instead.
  if (container) {
    if (!score_path_of_container(*container, &path, why)) return false;
  } else {
    // The first match in directory order wins, since path is no longer empty after it.
    for (const zip_entry& e : entries)
      if (path.empty() && e.name.compare(0, 9, "META-INF/") != 0 && named_as_musicxml(e.name))
        path = e.name;
    if (path.empty()) {
      why->message = "a zip archive without a MusicXML score in it";
      return false;
    }
  }
  *score = find_zip_entry(entries, path);
  if (!*score) {
    why->message =
        "the archive has no '" + shown(path) + "', which its container names as the score";
    return false;
  }
  return true;
}

#ifndef VOK_NO_ZLIB
bool unpack_mxl(const std::string& data, std::string* xml, problem* why) {
  std::vector<zip_entry> entries;
  if (!read_zip_directory(data.data(), data.size(), &entries, why)) return false;
  std::string text;
  const zip_entry* container = mxl_container(entries);
  // The container may unpack to at most 1 MiB, far below the score's own limit.
  if (container && !unpack_zip_entry(data.data(), *container, std::size_t{1} << 20, &text, why))
    return false;
  const zip_entry* score = nullptr;
  // The order matters: score is set only once mxl_score() has succeeded.
  return mxl_score(entries, container ? &text : nullptr, &score, why) &&
         unpack_zip_entry(data.data(), *score, musicxml_limit, xml, why);
}
#else
// Built without zlib (the page), where the browser unpacks the entries that
// mxl_container() and mxl_score() find.
bool unpack_mxl(const std::string&, std::string*, problem* why) {
  why->message = "this build does not unpack .mxl files";
  return false;
}
#endif
