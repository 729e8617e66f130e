/*
 * Finds a zip archive's end record by scanning backwards, follows it to the central directory and
 * turns each record there into a zip_entry, unpacking nothing. Offsets and lengths are compared
 * with the space left before the bytes behind them are read. Lookup by name then works on the
 * filled vector, and the last two functions word an unpacker's failures.
 */
#include "zip_archive.h"

#include "shown_text.h"

namespace {

constexpr std::size_t end_record_size = 22;
constexpr std::size_t directory_record_size = 46;
constexpr std::size_t local_record_size = 30;

// Little-endian: the bytes 34 12 (hex) give 0x1234. Going through unsigned char keeps a byte above
// 127 from turning negative.
std::uint32_t read16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0] | (b[1] << 8));
}

std::uint32_t read32(const char* p) { return read16(p) | (read16(p + 2) << 16); }

// Always returns false, so that a failed check can record its damage and leave in one return
// statement.
bool damaged(problem* why, std::uint64_t at, const char* what) {
  why->byte = static_cast<long long>(at);
  why->message = what;
  return false;
}

}  // namespace

bool is_zip(const char* data, std::size_t size) {
  // An entry's header, or the end record that an empty archive is alone.
  return size >= 4 && data[0] == 'P' && data[1] == 'K' &&
         ((data[2] == 3 && data[3] == 4) || (data[2] == 5 && data[3] == 6));
}

bool read_zip_directory(const char* data, std::size_t size, std::vector<zip_entry>* entries,
                        problem* why) {
  // On failure |entries| keeps the records read before the damage, so only a true result means a
  // full list.
  entries->clear();
  if (size < end_record_size) return damaged(why, size, "too short for a zip archive");
  // The end record is the last thing in the archive but for a comment of up
  // to 65535 bytes.
  std::size_t end = size - end_record_size;
  const std::size_t lowest = size - end_record_size > 65535 ? size - end_record_size - 65535 : 0;
  // The signature alone could also occur inside the comment, so the comment length must reach
  // exactly to the end of the data: with 122 bytes and a record at 90, it must be 10.
  while (read32(data + end) != 0x06054b50 ||
         read16(data + end + 20) != size - end - end_record_size) {
    if (end == lowest) return damaged(why, size, "no end of the zip directory");
    --end;
  }
  if (read16(data + end + 4) != 0 || read16(data + end + 6) != 0)
    return damaged(why, end, "an archive of several parts");
  const std::uint32_t count = read16(data + end + 10);
  const std::uint64_t directory_size = read32(data + end + 12);
  const std::uint64_t start = read32(data + end + 16);
  // A field filled with ones says that the real value stands in a ZIP64 record.
  if (count == 0xFFFF || start == 0xFFFFFFFF) return damaged(why, end, "a ZIP64 archive, not read");
  // |start| is compared first, because end - start is unsigned and would wrap.
  if (start > end || directory_size > end - start)
    return damaged(why, end + 12, "the directory lies outside the archive");
  // Bounds the loop by real bytes: a directory of 100 bytes holds at most 2 records of 46.
  if (count > directory_size / directory_record_size)
    return damaged(why, end + 10, "more entries than the directory holds");
  std::uint64_t at = start;
  const std::uint64_t directory_end = start + directory_size;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (directory_end - at < directory_record_size || read32(data + at) != 0x02014b50)
      return damaged(why, at, "not an entry of the zip directory");
    const char* record = data + at;
    zip_entry e;
    const std::uint32_t flags = read16(record + 8);
    e.method = static_cast<int>(read16(record + 10));
    e.crc = read32(record + 16);
    e.packed = read32(record + 20);
    e.size = read32(record + 24);
    const std::uint64_t name_size = read16(record + 28);
    const std::uint64_t more = name_size + read16(record + 30) + read16(record + 32);
    const std::uint64_t local = read32(record + 42);
    // Keeps |at| from passing |directory_end|, which the unsigned subtraction at the top of the
    // loop relies on.
    if (directory_end - at - directory_record_size < more)
      return damaged(why, at + 28, "an entry's name runs past the directory");
    e.name.assign(record + directory_record_size, static_cast<std::size_t>(name_size));
    if (flags & 1) return damaged(why, at + 8, ("'" + shown(e.name) + "' is encrypted").c_str());
    if (e.packed == 0xFFFFFFFF || e.size == 0xFFFFFFFF || local == 0xFFFFFFFF)
      return damaged(why, at + 20, "a ZIP64 entry, not read");
    // The entry's own header, then its packed bytes, within the archive.
    if (local > start || start - local < local_record_size || read32(data + local) != 0x04034b50)
      return damaged(why, at + 42,
                     ("no header for '" + shown(e.name) + "' where the directory says").c_str());
    // The name and extra lengths are read again from the local header, as they may differ from the
    // directory's.
    const std::uint64_t header =
        local_record_size + read16(data + local + 26) + read16(data + local + 28);
    if (header > start - local || e.packed > start - local - header)
      return damaged(why, local,
                     ("'" + shown(e.name) + "' runs past the end of its space").c_str());
    // unpack_zip_entry() adds this offset to |data| without another check, relying on the bounds
    // proved here.
    e.offset = local + header;
    entries->push_back(e);
    at += directory_record_size + more;
  }
  return true;
}

// The first of several equal names wins. The pointer is into |entries| and lasts only while that
// vector is unchanged.
const zip_entry* find_zip_entry(const std::vector<zip_entry>& entries, const std::string& name) {
  for (const zip_entry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

std::string unpacked_wrongly(const zip_entry& entry) {
  return "'" + shown(entry.name) +
         "' is damaged: its packed bytes do not unpack to the size it claims";
}

std::string packed_unknown_way(const zip_entry& entry) {
  return "'" + shown(entry.name) + "' is packed by method " + std::to_string(entry.method) +
         ", which vok does not unpack (only stored and deflated)";
}
