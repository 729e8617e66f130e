// Zip archives as a .mxl holds them: the directory read and checked against
// the archive, each entry unpacked within its limit, and the score of a
// compressed MusicXML file found. The archives are built here, each field
// at a place the cases can spoil.
#include "zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mxl_file.h"

namespace {

// Builds small zip archives in memory and checks the exact result or message that the readers give
// for them. The zip_of() helper lays an archive out byte by byte and notes where its parts start,
// and the cases then overwrite one field there with put16() or put32(), which swap bytes for as
// many others so that the noted places stay true. The directory_of(), unpacked() and mxl_of()
// helpers turn the outcome of a read into one string, "ok ..." or the reason it failed, so that
// tables of cases can compare it. Numbers are written low byte first: 0x0102 gives the bytes 02
// 01.
std::string le16(std::uint32_t n) { return {static_cast<char>(n), static_cast<char>(n >> 8)}; }
// Low half first, so the signature 0x04034b50 comes out as 50 4b 03 04, the "PK\x03\x04" that
// is_zip() is tested with.
std::string le32(std::uint32_t n) { return le16(n & 0xFFFF) + le16(n >> 16); }

// Two bytes replace two, so the archive keeps its length and the places in an archive struct stay
// right after a spoil. A place past the end of the string makes replace() throw.
void put16(std::string* s, std::size_t at, std::uint32_t n) { s->replace(at, 2, le16(n)); }
void put32(std::string* s, std::size_t at, std::uint32_t n) { s->replace(at, 4, le32(n)); }

// Packs the bytes in one call, as a method 8 entry holds them. Empty input still gives a few
// packed bytes, since a deflate stream needs a final block.
std::string deflated(const std::string& bytes) {
  z_stream z{};
  // The negative window size asks zlib for a raw deflate stream. With a positive one the output
  // would carry a zlib header and trailer, which a zip entry does not have.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // With room for deflateBound() bytes the single Z_FINISH call below can always end the stream,
  // so no loop is needed.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  // The const_cast is there because next_in is declared as a plain pointer unless zlib is told
  // otherwise; deflate() only reads from it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  // The buffer was sized for the worst case. Left uncut, its spare zero bytes would be counted in
  // the packed size.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The checksum is taken over the unpacked bytes, so an entry has the same one whether it is stored
// or deflated.
std::uint32_t crc_of(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// One file to put in an archive, with its bytes as they are before packing. The cases fill it by
// position, so the order of the fields matters.
struct member {
  std::string name;
  std::string bytes;
  int method = 8;  // 0 stored, 8 deflated
  // Written after the name in the local header only. The directory record says its extra field is
  // empty, so a reader has to take this length from the local header to find the packed bytes.
  std::string local_extra;
};

// An archive of |members| and where its parts lie, so that a case can
// spoil a field: each entry's local header, each directory record, the
// directory and the end record.
struct archive {
  std::string bytes;
  std::vector<std::size_t> local;   // each entry's local header
  std::vector<std::size_t> record;  // each entry's directory record
  std::size_t directory = 0;
  std::size_t end = 0;
};

// Writes the entries first while gathering the directory in a string of its own, then appends the
// directory and the end record. The comment may have at most 65535 bytes, the most its 16-bit
// length can say.
archive zip_of(const std::vector<member>& members, const std::string& comment = "") {
  archive a;
  std::string directory;
  for (const member& m : members) {
    // Only method 8 is really packed. Any other number is written as the entry's method over plain
    // bytes, which is how a case makes an entry with method 12.
    const std::string packed = m.method == 8 ? deflated(m.bytes) : m.bytes;
    const std::uint32_t crc = crc_of(m.bytes);
    // Taken before the header is appended, so it is where the entry's local header starts, as the
    // directory has to state it.
    const auto offset = static_cast<std::uint32_t>(a.bytes.size());
    a.local.push_back(a.bytes.size());
    // Checksum, packed size and unpacked size stand in this order in both headers, so one 12-byte
    // string serves both: at byte 14 of the local header and byte 16 of the directory record.
    const std::string sizes = le32(crc) + le32(static_cast<std::uint32_t>(packed.size())) +
                              le32(static_cast<std::uint32_t>(m.bytes.size()));
    // These fields come to 30 bytes, with the name's length at 26 and the extra field's at 28. The
    // name, the extra field and the packed bytes follow at once.
    a.bytes += le32(0x04034b50) + le16(20) + le16(0) + le16(static_cast<std::uint32_t>(m.method)) +
               le16(0) + le16(0) + sizes + le16(static_cast<std::uint32_t>(m.name.size())) +
               le16(static_cast<std::uint32_t>(m.local_extra.size()));
    a.bytes += m.name;
    a.bytes += m.local_extra;
    a.bytes += packed;
    // For now this counts from the start of the directory, because where the directory will lie is
    // not known until every entry is written.
    a.record.push_back(directory.size());
    // The fixed part is 46 bytes and the name follows. The cases spoil it by place: flags at 8,
    // packed size at 20, size at 24, name length at 28, comment length at 32, local header offset
    // at 42.
    directory += le32(0x02014b50) + le16(20) + le16(20) + le16(0) +
                 le16(static_cast<std::uint32_t>(m.method)) + le16(0) + le16(0) + sizes +
                 le16(static_cast<std::uint32_t>(m.name.size())) + le16(0) + le16(0) + le16(0) +
                 le16(0) + le32(0) + le32(offset) + m.name;
  }
  a.directory = a.bytes.size();
  // Turns the places within the directory into places within the archive.
  for (std::size_t& r : a.record) r += a.directory;
  a.bytes += directory;
  a.end = a.bytes.size();
  const auto count = static_cast<std::uint32_t>(members.size());
  // A 22-byte record and then the comment. The count stands twice, at 8 and at 10, followed by the
  // directory's size at 12, its start at 16 and the comment's length at 20.
  a.bytes += le32(0x06054b50) + le16(0) + le16(0) + le16(count) + le16(count) +
             le32(static_cast<std::uint32_t>(directory.size())) +
             le32(static_cast<std::uint32_t>(a.directory)) +
             le16(static_cast<std::uint32_t>(comment.size())) + comment;
  return a;
}

// What reading the directory of |bytes| gives: "ok N" with N entries, or
// "byte B: WHAT".
std::string directory_of(const std::string& bytes, std::vector<zip_entry>* entries = nullptr) {
  // Read into a vector of its own, so the caller's is touched only when the reading succeeds.
  std::vector<zip_entry> read;
  problem why;
  if (!read_zip_directory(bytes.data(), bytes.size(), &read, &why))
    return "byte " + std::to_string(why.byte) + ": " + why.message;
  if (entries) *entries = read;
  return "ok " + std::to_string(read.size());
}

// An archive starts with a local header or, when it is empty, with the end record. A directory
// record's signature, "PK\x01\x02", is not taken for a start, nor are three bytes that match so
// far.
TEST(ZipArchive, IsZip) {
  EXPECT_TRUE(is_zip("PK\x03\x04", 4));
  EXPECT_TRUE(is_zip("PK\x05\x06", 4));
  EXPECT_FALSE(is_zip("PK\x03", 3));
  EXPECT_FALSE(is_zip("PK\x01\x02", 4));
  EXPECT_FALSE(is_zip("PK\x03\x05", 4));
  EXPECT_FALSE(is_zip("MThd", 4));
}

// Three kinds of entry together: a deflated one, a stored one whose local header has an extra
// field, and one with neither name nor bytes.
TEST(ZipArchive, TheEntriesOfTheDirectory) {
  const archive a = zip_of({{"META-INF/container.xml", "<container/>", 8, ""},
                            {"score.xml", "<score-partwise/>", 0, "xtra"},
                            {"", "", 8, ""}});
  std::vector<zip_entry> entries;
  // ASSERT stops the test here on failure, because the lines below index three entries.
  ASSERT_EQ(directory_of(a.bytes, &entries), "ok 3");
  EXPECT_EQ(entries[0].name, "META-INF/container.xml");
  EXPECT_EQ(entries[0].method, 8);
  EXPECT_EQ(entries[0].size, 12U);
  EXPECT_EQ(entries[0].packed, deflated("<container/>").size());
  EXPECT_EQ(entries[0].crc, crc_of("<container/>"));
  // The offset read is that of the packed bytes, not of the local header at 0: 30 bytes of header
  // and 22 of name put it at 52.
  EXPECT_EQ(entries[0].offset, 30U + 22U);
  EXPECT_EQ(entries[1].name, "score.xml");
  EXPECT_EQ(entries[1].method, 0);
  EXPECT_EQ(entries[1].packed, 17U);
  EXPECT_EQ(entries[1].size, 17U);
  // Past the local header's own extra field, which the directory does not have.
  EXPECT_EQ(entries[1].offset, a.local[1] + 30U + 9U + 4U);
  EXPECT_EQ(a.bytes.substr(entries[1].offset, 17), "<score-partwise/>");
  EXPECT_EQ(entries[2].name, "");
  // The result points into the vector itself, so it holds only as long as the vector is left
  // unchanged.
  EXPECT_EQ(find_zip_entry(entries, "score.xml"), &entries[1]);
  // Names must match whole and in the same case: neither a shortened name nor a capital letter
  // finds the entry.
  EXPECT_EQ(find_zip_entry(entries, "score.xm"), nullptr);
  EXPECT_EQ(find_zip_entry(entries, "Score.xml"), nullptr);
}

TEST(ZipArchive, TheEndRecordAndItsComment) {
  const archive empty = zip_of({});
  EXPECT_EQ(empty.bytes.size(), 22U);
  EXPECT_TRUE(is_zip(empty.bytes.data(), empty.bytes.size()));
  // Entries left from an archive read before are cleared.
  std::vector<zip_entry> entries{zip_entry{}};
  problem why;
  EXPECT_TRUE(read_zip_directory(empty.bytes.data(), empty.bytes.size(), &entries, &why));
  EXPECT_TRUE(entries.empty());
  const std::string one = "a.xml";
  // An end record counts only if its comment ends exactly where the archive does. After "said" one
  // more byte makes 22 + 4 + 1 = 27 bytes, and the problem is placed at 27, the archive's size.
  // The longest comment puts the record 65557 bytes before the end, the farthest back it can lie.
  const struct {
    const char* what;
    std::string bytes;
    std::string read;
  } cases[] = {
      {"21 bytes", empty.bytes.substr(0, 21), "byte 21: too short for a zip archive"},
      {"a comment", zip_of({{one, "x", 8, ""}}, "said").bytes, "ok 1"},
      {"the longest comment", zip_of({{one, "x", 8, ""}}, std::string(65535, 'c')).bytes, "ok 1"},
      {"the longest comment in an empty archive", zip_of({}, std::string(65535, 'c')).bytes,
       "ok 0"},
      {"a byte after the comment", zip_of({}, "said").bytes + "!",
       "byte 27: no end of the zip directory"},
      {"a byte after the end record", empty.bytes + "!", "byte 23: no end of the zip directory"},
      {"no end record", std::string(30, '\0'), "byte 30: no end of the zip directory"},
      {"an end record inside the comment of one", zip_of({}, empty.bytes).bytes, "ok 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(directory_of(c.bytes), c.read);
  }
}

// An archive of one entry, spoilt by |spoil|.
template <typename Spoil>
std::string spoilt(Spoil spoil) {
  // Built anew for each case, so no damage carries over to the next. The struct is handed over
  // whole because the spoiling function needs the places as well as the bytes.
  archive a = zip_of({{"a.xml", "<score-partwise/>", 8, ""}});
  spoil(&a);
  return a.bytes;
}

TEST(ZipArchive, ADamagedDirectory) {
  // The entry's local header at 0 (30 bytes and its name), its packed bytes,
  // the directory record and the end record.
  const archive a = zip_of({{"a.xml", "<score-partwise/>", 8, ""}});
  // The archive here has the same member as the one in spoilt(), so places measured on it hold for
  // every spoilt copy.
  const std::size_t d = a.directory;
  const std::size_t e = a.end;
  const auto at = [](std::size_t n) { return "byte " + std::to_string(n) + ": "; };
  // Each case changes one thring and expects the place of the field at fault. Counts are spoilt at
  // 10 in the end record while the one at 8 still says 1, so "ok 0" shows that the count at 10 is
  // the one followed. A flags value of 1 means encrypted; 8 sets another bit and is let through.
  const struct {
    const char* what;
    std::string bytes;
    std::string read;
  } cases[] = {
      {"as made", a.bytes, "ok 1"},
      {"a second disk", spoilt([](archive* z) { put16(&z->bytes, z->end + 4, 1); }),
       at(e) + "an archive of several parts"},
      {"the directory on a second disk",
       spoilt([](archive* z) { put16(&z->bytes, z->end + 6, 1); }),
       at(e) + "an archive of several parts"},
      {"ZIP64 count", spoilt([](archive* z) { put16(&z->bytes, z->end + 10, 0xFFFF); }),
       at(e) + "a ZIP64 archive, not read"},
      {"ZIP64 start", spoilt([](archive* z) { put32(&z->bytes, z->end + 16, 0xFFFFFFFF); }),
       at(e) + "a ZIP64 archive, not read"},
      {"the directory starts past the end record", spoilt([](archive* z) {
         // One byte past the end record's start, so the directory would begin beyond the space it
         // may use, whatever its size.
         put32(&z->bytes, z->end + 16, static_cast<std::uint32_t>(z->end + 1));
       }),
       at(e + 12) + "the directory lies outside the archive"},
      {"the directory one byte longer than its space", spoilt([](archive* z) {
         // The directory reaches exactly to the end record, so one more byte is the smallest size
         // that overlaps it.
         put32(&z->bytes, z->end + 12, static_cast<std::uint32_t>(z->end - z->directory + 1));
       }),
       at(e + 12) + "the directory lies outside the archive"},
      {"no entries in a directory of one: read as none",
       spoilt([](archive* z) { put16(&z->bytes, z->end + 10, 0); }), "ok 0"},
      {"two entries in a directory of one",
       spoilt([](archive* z) { put16(&z->bytes, z->end + 10, 2); }),
       at(e + 10) + "more entries than the directory holds"},
      {"no entry where the directory starts",
       spoilt([](archive* z) { put32(&z->bytes, z->directory, 0x02014b51); }),
       at(d) + "not an entry of the zip directory"},
      {"a name one byte longer than the directory",
       spoilt([](archive* z) { put16(&z->bytes, z->directory + 28, 6); }),
       at(d + 28) + "an entry's name runs past the directory"},
      {"a comment in the record past the directory",
       spoilt([](archive* z) { put16(&z->bytes, z->directory + 32, 1); }),
       at(d + 28) + "an entry's name runs past the directory"},
      {"encrypted", spoilt([](archive* z) { put16(&z->bytes, z->directory + 8, 1); }),
       at(d + 8) + "'a.xml' is encrypted"},
      {"other flags are no matter",
       spoilt([](archive* z) { put16(&z->bytes, z->directory + 8, 8); }), "ok 1"},
      {"ZIP64 packed size",
       spoilt([](archive* z) { put32(&z->bytes, z->directory + 20, 0xFFFFFFFF); }),
       at(d + 20) + "a ZIP64 entry, not read"},
      {"ZIP64 size", spoilt([](archive* z) { put32(&z->bytes, z->directory + 24, 0xFFFFFFFF); }),
       at(d + 20) + "a ZIP64 entry, not read"},
      {"ZIP64 offset", spoilt([](archive* z) { put32(&z->bytes, z->directory + 42, 0xFFFFFFFF); }),
       at(d + 20) + "a ZIP64 entry, not read"},
      {"no local header at the offset",
       spoilt([](archive* z) { put32(&z->bytes, z->directory + 42, 1); }),
       at(d + 42) + "no header for 'a.xml' where the directory says"},
      {"the local header spoilt", spoilt([](archive* z) { z->bytes[0] = 'Q'; }),
       at(d + 42) + "no header for 'a.xml' where the directory says"},
      {"the offset at the directory", spoilt([](archive* z) {
         // The bytes there are a real signature, but a directory record's and not a local
         // header's.
         put32(&z->bytes, z->directory + 42, static_cast<std::uint32_t>(z->directory));
       }),
       at(d + 42) + "no header for 'a.xml' where the directory says"},
      {"the offset past the directory", spoilt([](archive* z) {
         put32(&z->bytes, z->directory + 42, static_cast<std::uint32_t>(z->directory + 4));
       }),
       at(d + 42) + "no header for 'a.xml' where the directory says"},
      {"a local header past the directory, in the comment",
       [] {
         // A full 30-byte local header with a right signature and empty lengths. It would pass a
         // look at its bytes alone, so the refusal has to come from where it lies.
         const std::string fake = std::string("PK\x03\x04", 4) + std::string(26, '\0');
         archive z = zip_of({{"a.xml", "<score-partwise/>", 8, ""}}, fake);
         // The comment starts 22 bytes after the end record does, so this offset points exactly at
         // the made-up header.
         put32(&z.bytes, z.directory + 42, static_cast<std::uint32_t>(z.end + 22));
         return z.bytes;
       }(),
       at(d + 42) + "no header for 'a.xml' where the directory says"},
      {"packed bytes one past their space", spoilt([](archive* z) {
         // The packed bytes start at 35, after 30 bytes of header and the 5 of "a.xml", and must
         // end by the directory. That leaves directory - 35 bytes, and this claims one more. The
         // problem is placed at 0, the local header.
         put32(&z->bytes, z->directory + 20, static_cast<std::uint32_t>(z->directory - 35 + 1));
       }),
       at(0) + "'a.xml' runs past the end of its space"},
      {"packed bytes filling their space", spoilt([](archive* z) {
         // The largest packed size that fits, and for this archive the true one: the entry's bytes
         // end where the directory starts.
         put32(&z->bytes, z->directory + 20, static_cast<std::uint32_t>(z->directory - 35));
       }),
       "ok 1"},
      {"a local name past the directory",
       spoilt([](archive* z) { put16(&z->bytes, 26, static_cast<std::uint32_t>(z->directory)); }),
       at(0) + "'a.xml' runs past the end of its space"},
      {"a local extra field past the directory",
       spoilt([](archive* z) { put16(&z->bytes, 28, static_cast<std::uint32_t>(z->directory)); }),
       at(0) + "'a.xml' runs past the end of its space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(directory_of(c.bytes), c.read);
  }
}

// What unpacking the first entry of |a|, read as |change| makes it, gives:
// "ok" with the bytes, or why not.
template <typename Change>
std::string unpacked(const archive& a, std::size_t limit, Change change) {
  std::vector<zip_entry> entries;
  problem why;
  // The archive itself must read well here; the damage is done afterwards, to the entry that was
  // read.
  EXPECT_TRUE(read_zip_directory(a.bytes.data(), a.bytes.size(), &entries, &why)) << why.message;
  if (entries.empty()) return "no entry";
  // A changed copy lets a case set a size, checksum or method that disagrees with the packed bytes
  // without rebuilding the archive.
  zip_entry entry = entries[0];
  change(&entry);
  // Filled beforehand so that the cases show the output is replaced on success, not added to, and
  // emptied on failure.
  std::string out = "left over";
  if (!unpack_zip_entry(a.bytes.data(), entry, limit, &out, &why)) {
    EXPECT_EQ(out, "") << "bytes left behind";
    return why.message;
  }
  return "ok " + out;
}

// The plain case: the entry as it was read, with a limit of 1000 bytes, well above the short texts
// used with it.
std::string unpacked(const archive& a, std::size_t limit = 1000) {
  return unpacked(a, limit, [](zip_entry*) {});
}

TEST(ZipArchive, UnpackingAnEntry) {
  const std::string text = "<score-partwise>C-2E-2G-2</score-partwise>";
  const archive deflate = zip_of({{"s.xml", text, 8, ""}});
  const archive stored = zip_of({{"s.xml", text, 0, ""}});
  EXPECT_EQ(unpacked(deflate), "ok " + text);
  EXPECT_EQ(unpacked(stored), "ok " + text);
  // A deflated entry with no bytes still has packed bytes to go through, while a stored one has
  // none at all. Both unpack to nothing, and without a problem.
  EXPECT_EQ(unpacked(zip_of({{"e", "", 8, ""}})), "ok ");
  EXPECT_EQ(unpacked(zip_of({{"e", "", 0, ""}})), "ok ");
  const std::size_t size = text.size();
  const std::string wrongly =
      "'s.xml' is damaged: its packed bytes do not unpack to the size it claims";
  const std::string checksum = "'s.xml' is damaged: its bytes do not match their checksum";
  // The limit itself is allowed and one byte less is not. The message gives the limit in whole
  // MiB, so 41 bytes shows as 0. A claim one byte too small is reported as a wrong size, but one
  // byte too large as a wrong checksum. The changes are plain function pointers, so their lambdas
  // can capture nothing.
  const struct {
    const char* what;
    const archive& a;
    std::size_t limit;
    void (*change)(zip_entry*);
    std::string result;
  } cases[] = {
      {"deflated, at the limit", deflate, size, [](zip_entry*) {}, "ok " + text},
      {"deflated, past the limit", deflate, size - 1, [](zip_entry*) {},
       "'s.xml' would unpack to more than 0 MiB"},
      {"stored, past the limit", stored, size - 1, [](zip_entry*) {},
       "'s.xml' would unpack to more than 0 MiB"},
      {"stored, two sizes", stored, 1000, [](zip_entry* e) { e->packed -= 1; },
       "'s.xml' is stored, but its two sizes differ"},
      {"stored, a wrong checksum", stored, 1000, [](zip_entry* e) { e->crc ^= 1; }, checksum},
      {"deflated, a wrong checksum", deflate, 1000, [](zip_entry* e) { e->crc ^= 1; }, checksum},
      {"deflated to one byte more than it claims", deflate, 1000,
       [](zip_entry* e) { e->size -= 1; }, wrongly},
      {"deflated to one byte less than it claims", deflate, 1000,
       [](zip_entry* e) { e->size += 1; }, checksum},
      {"the packed bytes cut short", deflate, 1000, [](zip_entry* e) { e->packed -= 1; }, wrongly},
      {"no packed bytes", deflate, 1000, [](zip_entry* e) { e->packed = 0; }, wrongly},
      {"not deflate at all", stored, 1000, [](zip_entry* e) { e->method = 8; }, wrongly},
      {"packed another way", deflate, 1000, [](zip_entry* e) { e->method = 12; },
       "'s.xml' is packed by method 12, which vok does not unpack (only stored and deflated)"},
      {"method 9, just past deflate", deflate, 1000, [](zip_entry* e) { e->method = 9; },
       "'s.xml' is packed by method 9, which vok does not unpack (only stored and deflated)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(unpacked(c.a, c.limit, c.change), c.result);
  }
}

TEST(ZipArchive, LargeEntries) {
  // Many blocks of output, and the limit in MiB.
  std::string big;
  // Changing numbers keep the text from being one repeated run. A little over 100,000 turns are
  // enough, so the product stays well within an int.
  for (int i = 0; big.size() < (std::size_t{1} << 20); ++i) big += std::to_string(i * 7919) + ",";
  // The last number may run over, and the limits below need exactly 1 MiB.
  big.resize(std::size_t{1} << 20);
  const archive a = zip_of({{"big.xml", big, 8, ""}});
  EXPECT_EQ(unpacked(a, std::size_t{1} << 20), "ok " + big);
  // One byte under 1 MiB rounds down to 0 in the message, while the limit of the next case shows
  // as 1.
  EXPECT_EQ(unpacked(a, (std::size_t{1} << 20) - 1), "'big.xml' would unpack to more than 0 MiB");
  const archive more = zip_of({{"big.xml", big + "!", 8, ""}});
  EXPECT_EQ(unpacked(more, std::size_t{1} << 20), "'big.xml' would unpack to more than 1 MiB");
  // Claiming a size far smaller than the bytes give is damage, not a cost.
  EXPECT_EQ(unpacked(a, std::size_t{1} << 20, [](zip_entry* e) { e->size = 20000; }),
            "'big.xml' is damaged: its packed bytes do not unpack to the size it claims");
}

// What unpack_mxl() makes of |members|: "ok" and the score, or why not.
std::string mxl_of(const std::vector<member>& members) {
  // Only the message is kept, not its place, so the place of a damaged directory is checked apart
  // at the end of the test below.
  std::string xml;
  problem why;
  if (!unpack_mxl(zip_of(members).bytes, &xml, &why)) return why.message;
  return "ok " + xml;
}

// The path goes in as it stands, without escaping, so it must not hold a quote, an ampersand or a
// less-than sign.
std::string container_naming(const std::string& path) {
  return "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"" + path +
         "\" media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>";
}

TEST(MxlFile, TheScoreOfAnArchive) {
  const std::string score = "<score-partwise/>";
  // A container decides alone: it wins over an "a.xml" that comes first, and if it names a missing
  // file, names none or cannot be unpacked, the result is a problem even though "a.xml" holds a
  // score. Only without a container is the first MusicXML file taken, in the archive's order,
  // passing over other kinds of file and those under META-INF.
  const struct {
    const char* what;
    std::vector<member> members;
    std::string result;
  } cases[] = {
      {"an empty archive", {}, "an empty zip archive, with no files in it"},
      {"the score the container names",
       {{"META-INF/container.xml", container_naming("b/s.musicxml"), 8, ""},
        {"a.xml", "<other/>", 8, ""},
        {"b/s.musicxml", score, 8, ""}},
       "ok " + score},
      {"the container names a file that is not there",
       {{"META-INF/container.xml", container_naming("x.xml"), 0, ""}, {"a.xml", score, 8, ""}},
       "the archive has no 'x.xml', which its container names as the score"},
      {"the container names none",
       {{"META-INF/container.xml", "<container/>", 8, ""}, {"a.xml", score, 8, ""}},
       "META-INF/container.xml names no MusicXML score"},
      {"no container: the first MusicXML file",
       {{"notes.txt", "words", 8, ""}, {"a.xml", score, 8, ""}, {"b.xml", "<b/>", 8, ""}},
       "ok " + score},
      {"no container: not one in META-INF",
       {{"META-INF/other.xml", "<other/>", 8, ""}, {"s.musicxml", score, 0, ""}},
       "ok " + score},
      {"no container and no MusicXML file",
       {{"notes.txt", "words", 8, ""}, {"META-INF/a.xml", score, 8, ""}},
       "a zip archive without a MusicXML score in it"},
      {"a damaged container",
       {{"META-INF/container.xml", container_naming("a.xml"), 12, ""}, {"a.xml", score, 8, ""}},
       "'META-INF/container.xml' is packed by method 12, which vok does not unpack (only stored "
       "and deflated)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mxl_of(c.members), c.result);
  }
  // The container is unpacked within 1 MiB.
  std::string padded = container_naming("a.xml");
  // Spaces after the closing tag bring it to exactly 1 MiB without changing what it names, so the
  // score must still be found.
  padded.resize(std::size_t{1} << 20, ' ');
  EXPECT_EQ(mxl_of({{"META-INF/container.xml", padded, 8, ""}, {"a.xml", score, 8, ""}}),
            "ok " + score);
  // One space more is past the limit. The score itself is small, so the message has to come from
  // unpacking the container.
  const std::string over = padded + " ";
  EXPECT_EQ(mxl_of({{"META-INF/container.xml", over, 8, ""}, {"a.xml", score, 8, ""}}),
            "'META-INF/container.xml' would unpack to more than 1 MiB");
  // Damage in the directory has its place.
  archive a = zip_of({{"a.xml", score, 8, ""}});
  // The end record now claims two entries where the directory holds one.
  put16(&a.bytes, a.end + 10, 2);
  std::string xml;
  problem why;
  EXPECT_FALSE(unpack_mxl(a.bytes, &xml, &why));
  // The place must come through unpack_mxl() unchanged, counted from the start of the archive. The
  // cast gives both sides the same signed type for the comparison.
  EXPECT_EQ(why.byte, static_cast<long long>(a.end + 10));
}

}  // namespace
