#pragma once
// The front end's built files, compiled into the program as Brotli streams.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessarine {

struct EmbeddedFile {
  const char* path;  // begins with "/"
  const unsigned char* begin;
  const unsigned char* end;
  std::size_t plainSize;

  std::span<const unsigned char> stored() const { return {begin, end}; }
};

// The generated table; read-only for the life of the process.
std::span<const EmbeddedFile> embeddedFiles();

// Exact, case-sensitive match on the whole path; nullptr when absent.
const EmbeddedFile* findEmbeddedFile(std::string_view path);

// Plain bytes of a file, decompressed anew on every call; nothing when the path is not in
// the table or its stream does not decompress.
std::optional<std::string> readEmbeddedFile(std::string_view path);

// The file path that an address of the local origin names: the path without query and
// fragment; nothing for an address of any other origin.
std::optional<std::string_view> localPath(std::string_view url);

// MIME type for a path, chosen by its extension.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace tessarine
