/*
 * Finds one entry through the zip's central directory and returns its bytes, copied or inflated.
 * The end record is searched from the back and leads to the directory, which is walked in order
 * until the caller's predicate accepts a name. Only then is the local header read, to find where
 * the data starts. Offsets and lengths come from the archive itself, so they are checked against
 * its size before the bytes are used.
 */
#include "update/zip_reader.h"

#include <zlib.h>

#include <cstdint>

namespace tessarine {
namespace {

constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::uint32_t DIRECTORY_ENTRY = 0x02014b50;
constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::size_t END_OF_DIRECTORY_SIZE = 22;
constexpr int STORED = 0;
constexpr int DEFLATED = 8;

std::uint32_t read16(std::string_view data, std::size_t at) {
  return std::uint32_t(std::uint8_t(data[at])) | std::uint32_t(std::uint8_t(data[at + 1])) << 8;
}
// Built from two little-endian halves: bytes 50 4B 05 06 give 0x4b50 and 0x0605, together
// 0x06054b50.
std::uint32_t read32(std::string_view data, std::size_t at) { return read16(data, at) | read16(data, at + 2) << 16; }

Result<std::string> inflateRaw(std::string_view compressed, std::size_t plainSize) {
  std::string plain(plainSize, '\0');
  z_stream stream{};
  // Negative window bits select raw deflate data, as zip entries carry no zlib header.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return Failure{"cannot start decompression"};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = uInt(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(plain.data());
  stream.avail_out = uInt(plain.size());
  // Z_FINISH asks for the whole stream in one call. Data longer than the expected size does not
  // reach Z_STREAM_END, and shorter data fails the comparison of sizes below.
  int status = inflate(&stream, Z_FINISH);
  std::size_t produced = stream.total_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END || produced != plainSize) return Failure{"a zip entry does not decompress"};
  return plain;
}

}  // namespace

Result<ZipEntry> extractFirstZipEntry(std::string_view archive, const std::function<bool(std::string_view)>& wanted) {
  if (archive.size() < END_OF_DIRECTORY_SIZE) return Failure{"the archive is truncated"};
  // The directory's end record sits last, followed by a comment of at most 65535 bytes.
  std::size_t end = archive.size() - END_OF_DIRECTORY_SIZE;
  // The search stops at the longest possible comment or at the start of the archive. With 100000
  // bytes it runs from 99978 down to 34443.
  std::size_t lowest = end > 65535 ? end - 65535 : 0;
  while (read32(archive, end) != END_OF_DIRECTORY) {
    if (end == lowest) return Failure{"the archive has no directory"};
    --end;
  }
  std::size_t entries = read16(archive, end + 10);
  std::size_t at = read32(archive, end + 16);
  for (std::size_t i = 0; i < entries; ++i) {
    if (at + 46 > archive.size() || read32(archive, at) != DIRECTORY_ENTRY) return Failure{"the directory is corrupt"};
    int method = int(read16(archive, at + 10));
    // The sizes come from the directory because a local header may leave them at zero when they
    // follow the data.
    std::size_t compressedSize = read32(archive, at + 20), plainSize = read32(archive, at + 24);
    std::size_t nameLength = read16(archive, at + 28), extraLength = read16(archive, at + 30),
                commentLength = read16(archive, at + 32);
    std::size_t localAt = read32(archive, at + 42);
    if (at + 46 + nameLength > archive.size()) return Failure{"the directory is corrupt"};
    std::string_view name = archive.substr(at + 46, nameLength);
    // Moves to the next record before the name is tested, so that the continue below cannot stay
    // on the same entry.
    at += 46 + nameLength + extraLength + commentLength;
    if (!wanted(name)) continue;

    if (localAt + 30 > archive.size() || read32(archive, localAt) != LOCAL_HEADER) return Failure{"a local header is corrupt"};
    // The local header's own name and extra lengths are used, as its extra field may differ in
    // length from the directory's.
    std::size_t dataAt = localAt + 30 + read16(archive, localAt + 26) + read16(archive, localAt + 28);
    // The first test keeps the subtraction in the second from wrapping.
    if (dataAt > archive.size() || archive.size() - dataAt < compressedSize) return Failure{"an entry is truncated"};
    std::string_view stored = archive.substr(dataAt, compressedSize);
    if (method == STORED) {
      if (compressedSize != plainSize) return Failure{"a stored entry has two sizes"};
      return ZipEntry{std::string(name), std::string(stored)};
    }
    if (method != DEFLATED) return Failure{"unsupported zip compression method " + std::to_string(method)};
    auto plain = inflateRaw(stored, plainSize);
    if (auto* failure = failureOf(plain)) return *failure;
    return ZipEntry{std::string(name), std::move(std::get<std::string>(plain))};
  }
  return Failure{"no wanted entry in the archive"};
}

}  // namespace tessarine
