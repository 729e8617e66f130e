// Zip archives, as far as a compressed MusicXML file (.mxl) needs them: the
// central directory is read and checked against the archive's size, and an
// entry is unpacked (stored or deflated) within a limit, its size and CRC
// checked. Damage is "damaged at byte N: WHAT", never a crash, and nothing
// is allocated because the archive claims a size.
#ifndef VOK_ZIP_ARCHIVE_H
#define VOK_ZIP_ARCHIVE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"

struct zip_entry {
  std::string name;          // as stored, '/' between folders
  int method = 0;            // 0 stored, 8 deflated
  std::uint32_t crc = 0;     // of the unpacked bytes
  std::uint64_t packed = 0;  // bytes in the archive
  std::uint64_t size = 0;    // bytes unpacked
  std::uint64_t offset = 0;  // where the packed bytes start
};

// True when |data| starts as a zip archive does, an empty one included.
bool is_zip(const char* data, std::size_t size);

// Reads the central directory of the archive |data| into |entries|, each
// checked to lie within the archive. False with the damage in |why|.
bool read_zip_directory(const char* data, std::size_t size, std::vector<zip_entry>* entries,
                        problem* why);

// The entry named |name|, or null.
const zip_entry* find_zip_entry(const std::vector<zip_entry>& entries, const std::string& name);

// Why |entry| did not unpack, in the words of every unpacker: its packed
// bytes do not give the size it claims; it is packed by a method that is
// not read (neither stored nor deflated).
std::string unpacked_wrongly(const zip_entry& entry);
std::string packed_unknown_way(const zip_entry& entry);

// Unpacks |entry| of |data| into |out|; false with why in |why| when it is
// damaged, packed another way, or larger than |limit| bytes.
bool unpack_zip_entry(const char* data, const zip_entry& entry, std::size_t limit, std::string* out,
                      problem* why);

#endif  // VOK_ZIP_ARCHIVE_H
