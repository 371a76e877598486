/*
 * Finds the compiled-in files by path and unpacks them, and works out which path a local address
 * names and which MIME type it gets. The lookup map is the only state, built once and then only
 * read.
 */
#include "assets/embedded_files.h"

#include "context/origin.h"

#include <brotli/decode.h>

#include <array>
#include <unordered_map>
#include <utility>

namespace tessarine {

const EmbeddedFile* findEmbeddedFile(std::string_view path) {
  // Built on the first call. Keys and values point into the generated table, which must therefore
  // stay in place; if a path occurs twice, the first entry wins.
  static const auto BY_PATH = [] {
    std::unordered_map<std::string_view, const EmbeddedFile*> map;
    for (const EmbeddedFile& file : embeddedFiles()) map.emplace(file.path, &file);
    return map;
  }();
  auto found = BY_PATH.find(path);
  return found == BY_PATH.end() ? nullptr : found->second;
}

std::optional<std::string> readEmbeddedFile(std::string_view path) {
  const EmbeddedFile* file = findEmbeddedFile(path);
  if (!file) return std::nullopt;
  std::string plain(file->plainSize, '\0');
  // Holds the buffer's capacity going in and the bytes written coming out, so a stream that
  // unpacks to less than the recorded size is refused too.
  std::size_t decodedSize = plain.size();
  auto stored = file->stored();
  // The plain size is recorded at build time, so one pass fills a buffer of exactly that size;
  // a stream that needs more room (or is corrupt) counts as missing.
  if (BrotliDecoderDecompress(stored.size(), stored.data(), &decodedSize,
                              reinterpret_cast<uint8_t*>(plain.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      decodedSize != plain.size()) {
    return std::nullopt;
  }
  return plain;
}

std::optional<std::string_view> localPath(std::string_view url) {
  if (!url.starts_with(SHELL_ORIGIN)) return std::nullopt;
  std::string_view rest = url.substr(SHELL_ORIGIN.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  // "/a.js?v=1#top" gives "/a.js"; with neither mark present, the whole rest is kept.
  return rest.substr(0, rest.find_first_of("?#"));
}

std::string_view mimeTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> TYPES{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".webp", "image/webp"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  // The comparison is case-sensitive, so "/A.PNG" falls through to the generic type below.
  for (const auto& [extension, type] : TYPES) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace tessarine
