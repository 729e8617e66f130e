// Compressed MusicXML (.mxl): a zip archive whose META-INF/container.xml
// names the score inside it. Finding the score needs no unpacking but the
// container's, so that the page, which unpacks with the browser, finds it
// here as well.
#ifndef VOK_MXL_FILE_H
#define VOK_MXL_FILE_H

#include <string>
#include <vector>

#include "zip_archive.h"

// The archive's META-INF/container.xml, or null when it has none.
const zip_entry* mxl_container(const std::vector<zip_entry>& entries);

// The score of the archive: the file that |container| (the container's
// text, null when there is none) names, else the only MusicXML file outside
// META-INF. False with why in |why|.
bool mxl_score(const std::vector<zip_entry>& entries, std::string* container,
               const zip_entry** score, problem* why);

// The MusicXML text of the compressed file |data|; false with why in |why|:
// damage with its place, or an archive without a score.
bool unpack_mxl(const std::string& data, std::string* xml, problem* why);

#endif  // VOK_MXL_FILE_H
