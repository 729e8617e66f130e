// Compressed MusicXML (.mxl): a zip archive whose META-INF/container.xml
// names the score inside it.
#ifndef VOK_MXL_FILE_H
#define VOK_MXL_FILE_H

#include <string>

// The MusicXML text of the compressed file |data|; false with why in |why|:
// damage with its place, or an archive without a score.
bool unpack_mxl(const std::string& data, std::string* xml, std::string* why);

#endif  // VOK_MXL_FILE_H
