/*
 * Builds a whole zip archive in memory from pairs of name and data. One pass over the entries
 * grows two strings, the local records and the directory that points back at them; the directory
 * and its end record are then appended.
 */
#pragma once
// Zip archives for the tests, as release tooling packs installers and programs.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tessarine::testing_support {

// A zip archive in the layout archivers write: local headers, then the directory.
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries, bool deflated) {
  // Zip numbers are little-endian: le(20, 2) gives the bytes 0x14 0x00.
  auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xff);
    return out;
  };
  std::string archive, directory;
  for (const auto& [name, data] : entries) {
    std::string stored = data;
    if (deflated) {
      z_stream stream{};
      // Negative window bits make zlib write a raw deflate stream, without the header and checksum
      // of its own that a zip entry must not have.
      deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      // Room for the worst case, so that a single deflate call can finish; the string is cut to
      // the real size afterwards.
      stored.assign(deflateBound(&stream, uLong(data.size())), '\0');
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      stream.avail_in = uInt(data.size());
      stream.next_out = reinterpret_cast<Bytef*>(stored.data());
      stream.avail_out = uInt(stored.size());
      deflate(&stream, Z_FINISH);
      stored.resize(stream.total_out);
      deflateEnd(&stream);
    }
    std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    std::string common = le(20, 2) + le(0, 2) + le(deflated ? 8 : 0, 2) + le(0, 4) + le(crc, 4) +
                         le(std::uint32_t(stored.size()), 4) + le(std::uint32_t(data.size()), 4) +
                         le(std::uint32_t(name.size()), 2) + le(0, 2);
    // Must come before the local record is appended: archive.size() is still the offset where this
    // entry begins, 0 for the first.
    directory += le(0x02014b50, 4) + le(20, 2) + common + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
                 le(std::uint32_t(archive.size()), 4) + name;
    archive += le(0x04034b50, 4) + common + name + stored;
  }
  std::uint32_t directoryAt = std::uint32_t(archive.size());
  archive += directory;
  archive += le(0x06054b50, 4) + le(0, 2) + le(0, 2) + le(std::uint32_t(entries.size()), 2) +
             le(std::uint32_t(entries.size()), 2) + le(std::uint32_t(directory.size()), 4) + le(directoryAt, 4) +
             le(0, 2);
  return archive;
}

}  // namespace tessarine::testing_support
