// unpack_zip_entry(), apart from the directory so that the page, which
// unpacks with the browser's own DecompressionStream, builds without zlib.
#include <zlib.h>

#include "shown_text.h"
#include "zip_archive.h"

bool unpack_zip_entry(const char* data, const zip_entry& entry, std::size_t limit, std::string* out,
                      problem* why) {
  out->clear();
  const std::string name = "'" + shown(entry.name) + "'";
  if (entry.size > limit) {
    why->message = name + " would unpack to more than " + std::to_string(limit >> 20) + " MiB";
    return false;
  }
  const char* packed = data + entry.offset;
  if (entry.method == 0) {
    if (entry.packed != entry.size) {
      why->message = name + " is stored, but its two sizes differ";
      return false;
    }
    out->assign(packed, entry.size);
  } else if (entry.method == 8) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
      why->message = "the unpacker could not start";
      return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
    z.avail_in = static_cast<uInt>(entry.packed);
    // Grown as the bytes come, never beyond the size the entry claims and
    // the limit, so that a lying size costs nothing.
    int status = Z_OK;
    char chunk[16384];
    while (status == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      status = inflate(&z, Z_NO_FLUSH);
      const std::size_t made = sizeof chunk - z.avail_out;
      if (out->size() + made > entry.size) {
        status = Z_DATA_ERROR;
        break;
      }
      out->append(chunk, made);
      if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
      out->clear();
      why->message = unpacked_wrongly(entry);
      return false;
    }
  } else {
    why->message = packed_unknown_way(entry);
    return false;
  }
  const auto crc =
      crc32(0L, reinterpret_cast<const Bytef*>(out->data()), static_cast<uInt>(out->size()));
  if (out->size() != entry.size || crc != entry.crc) {
    out->clear();
    why->message = name + " is damaged: its bytes do not match their checksum";
    return false;
  }
  return true;
}
