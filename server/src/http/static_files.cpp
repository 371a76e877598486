/*
 * Serves the built front end from a root folder, with compressed copies, entity tags and a page
 * policy prepared once per file version. serve opens the file, takes its Prepared entry, picks an
 * encoding, and answers with a 304, a compressed copy from memory, or the open file itself.
 * prepared keeps its entries in a cache shared between threads under `lock_`, valid while the
 * file's size and modification time stay the same. warm fills that cache ahead of the first
 * requests.
 */
#include "http/static_files.hpp"

#include <sodium.h>
#include <sys/types.h>

#include <cstdlib>
#include <set>

#include "http/compression.hpp"
#include "http/page_policy.hpp"
#include "messages/ranges.hpp"
#include "util/text.hpp"

namespace tb {

namespace fs = std::filesystem;

namespace {
// Below this a compressed copy saves less than its headers cost.
constexpr uint64_t COMPRESS_MIN_BYTES = 256;
// Compressing needs the whole file in memory; a larger one is hashed chunk by chunk and served
// plain.
constexpr uint64_t COMPRESS_MAX_BYTES = 32 * 1024 * 1024;
constexpr size_t READ_CHUNK = 256 * 1024;
// Build files under this folder carry their content hash in their names.
const std::string HASHED_PREFIX = "/assets/";

std::string content_type_for(const std::string& ext) {
  static const std::map<std::string, std::string> TYPES = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".webp", "image/webp"}, {".gif", "image/gif"},
      {".ico", "image/x-icon"}, {".woff2", "font/woff2"}, {".woff", "font/woff"}, {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"}, {".wav", "audio/wav"}, {".webm", "video/webm"}, {".mp4", "video/mp4"},
      {".txt", "text/plain; charset=utf-8"}, {".wasm", "application/wasm"}, {".map", "application/json"}};
  auto it = TYPES.find(to_lower(ext));
  return it == TYPES.end() ? "application/octet-stream" : it->second;
}

// Images, fonts and media are compressed already.
bool compressible(const std::string& ext) {
  static const std::set<std::string> TEXT = {".html", ".js", ".mjs", ".css", ".json", ".svg",
                                             ".txt", ".map", ".wasm", ".ico", ".xml"};
  return TEXT.count(to_lower(ext)) > 0;
}

// pread takes its own offset, so the descriptor's position is neither used nor moved. An error, or
// a file that ends before `size`, gives false; a size of 0 succeeds without reading.
bool read_all(int fd, uint64_t size, std::string& out) {
  out.resize(size);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, std::min<uint64_t>(READ_CHUNK, size - done), static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

std::string hex(const unsigned char* bytes, size_t n) {
  static const char* DIGITS = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += DIGITS[bytes[i] >> 4];
    s += DIGITS[bytes[i] & 15];
  }
  return s;
}

// Which of the prepared encodings the client takes: brotli, else gzip, else none ("" = identity).
std::string pick_encoding(const std::string& accept) {
  bool br = false, gzip = false, any = false;
  for (const auto& item : split(accept, ',')) {
    auto parts = split(item, ';');
    std::string name = to_lower(parts.empty() ? "" : parts[0]);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    bool refused = false;
    for (size_t i = 1; i < parts.size(); ++i) {
      std::string p = parts[i];
      p.erase(0, p.find_first_not_of(' '));
      // A weight of 0 refuses the encoding, and so does one that isn't a number, which strtod
      // reads as 0. Weights above 0 don't rank: "gzip;q=1, br;q=0.1" still gives brotli.
      if (starts_with(to_lower(p), "q=")) refused = std::strtod(p.c_str() + 2, nullptr) <= 0.0;
    }
    if (refused) continue;
    if (name == "br") br = true;
    if (name == "gzip" || name == "x-gzip") gzip = true;
    if (name == "*") any = true;
  }
  if (br || any) return "br";
  return gzip ? "gzip" : "";
}

// True when an `If-None-Match` list holds `etag` (weak comparison, as the header asks).
bool none_match(const std::string& header, const std::string& etag) {
  for (auto tag : split(header, ',')) {
    tag.erase(0, tag.find_first_not_of(' '));
    while (!tag.empty() && tag.back() == ' ') tag.pop_back();
    // Dropping the weak mark makes `W/"ab"` equal to `"ab"`, as a proxy may have weakened the tag
    // on its way.
    if (starts_with(tag, "W/")) tag.erase(0, 2);
    if (tag == "*" || tag == etag) return true;
  }
  return false;
}

Response not_found() { return Response{404, {{"Content-Type", "text/plain"}}, "Not found"}; }
}  // namespace

// Gives the cached entry or makes a new one. Null means the file couldn't be read to its end;
// nothing is cached then, so the next request tries again.
std::shared_ptr<const StaticFiles::Prepared> StaticFiles::prepared(const ServedFile& file) {
  {
    std::lock_guard guard(lock_);
    auto it = cache_.find(file.path);
    if (it != cache_.end() && it->second->size == file.size && it->second->mtime_ns == file.mtime_ns) return it->second;
  }
  // Made outside the lock: compressing a large file must not hold up other files.
  auto made = std::make_shared<Prepared>(Prepared{file.size, file.mtime_ns, "", "", "", ""});
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, 16);
  std::string chunk;
  std::string ext = to_lower(file.path.extension().string());
  // The two conditions are independent: a page of 100 bytes is too small to compress but is still
  // read whole, because its policy needs the text.
  bool page = ext == ".html" && file.size <= COMPRESS_MAX_BYTES;
  bool compress = compressible(ext) && file.size >= COMPRESS_MIN_BYTES && file.size <= COMPRESS_MAX_BYTES;
  if (compress || page) {
    if (!read_all(file.file->fd, file.size, chunk)) return nullptr;
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size());
    // The page's own inline blocks are hashed into its policy as it is now, rebuilds included.
    if (page) made->policy = page_policy(chunk);
    if (compress) {
      auto br = brotli_compress(chunk);
      auto gz = gzip_compress(chunk);
      // A copy no smaller than the file is dropped. The field then stays empty, which serve takes
      // to mean there is no such copy.
      if (br.size() < file.size) made->brotli = std::move(br);
      if (gz.size() < file.size) made->gzip = std::move(gz);
    }
  } else {
    chunk.resize(READ_CHUNK);
    for (uint64_t done = 0; done < file.size;) {
      ssize_t n = ::pread(file.file->fd, chunk.data(), READ_CHUNK, static_cast<off_t>(done));
      if (n <= 0) return nullptr;
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()), static_cast<size_t>(n));
      done += static_cast<uint64_t>(n);
    }
  }
  unsigned char digest[16];
  crypto_generichash_final(&state, digest, sizeof digest);
  // The tag comes from the content, not the time, so a rebuild that leaves a file's bytes alone
  // keeps the browser's copy valid. 16 bytes give 32 hex digits between quotes.
  made->etag = "\"" + hex(digest, sizeof digest) + "\"";
  std::lock_guard guard(lock_);
  // Two threads may have prepared the same file at once; the later one replaces the entry, and the
  // shared pointer keeps the earlier alive for whoever still uses it.
  cache_[file.path] = made;
  return made;
}

void StaticFiles::warm() {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    auto relative = fs::relative(it->path(), root_, ec).generic_string();
    // The result isn't needed, just its place in the cache. A file that fails here is left for its
    // first request.
    if (auto file = open_inside(root_, relative)) prepared(*file);
  }
}

Response StaticFiles::serve(const Request& request) {
  if (request.method != "GET" && request.method != "HEAD") return Response{405, {{"Allow", "GET, HEAD"}}, ""};
  std::string path = url_decode(request.path, false);
  if (path.empty() || path.back() == '/') path += "index.html";
  auto file = open_inside(root_, path);
  if (!file) return not_found();
  auto prep = prepared(*file);
  if (!prep) return not_found();

  bool hashed = starts_with(path, HASHED_PREFIX);
  // Taken from what exists, not from what is sent, so a plain answer carries Vary too and a shared
  // cache won't give it to clients asking for another encoding.
  bool variants = !prep->brotli.empty() || !prep->gzip.empty();
  // A byte range is of the plain file; compressed copies are sent whole.
  std::string encoding = request.header("range").empty() ? pick_encoding(request.header("accept-encoding")) : "";
  if (encoding == "br" && prep->brotli.empty()) encoding = prep->gzip.empty() ? "" : "gzip";
  if (encoding == "gzip" && prep->gzip.empty()) encoding = "";
  // Each encoding is a different run of bytes and needs its own tag: "ab" becomes "ab-gzip" inside
  // the quotes. The last character cut off is the closing quote.
  std::string etag = encoding.empty() ? prep->etag : prep->etag.substr(0, prep->etag.size() - 1) + "-" + encoding + "\"";

  Response r{200, {{"Content-Type", content_type_for(file->path.extension().string())}}, ""};
  // Hashed build files never change; the others are revalidated, at the cost of a 304 when unchanged.
  r.headers.emplace_back("Cache-Control", hashed ? "max-age=31536000, immutable" : "no-cache");
  r.headers.emplace_back("ETag", etag);
  if (variants) r.headers.emplace_back("Vary", "Accept-Encoding");
  if (!prep->policy.empty()) r.headers.emplace_back("Content-Security-Policy", prep->policy);
  // Tested after the caching headers are set, so a 304 carries them as well.
  if (none_match(request.header("if-none-match"), etag)) {
    r.status = 304;
    // Content-Type is removed by position, so it must remain the first header added.
    r.headers.erase(r.headers.begin());  // a 304 describes no body
    return r;
  }
  if (!encoding.empty()) {
    r.headers.emplace_back("Content-Encoding", encoding);
    // The copy is duplicated into the response, as the cached entry is shared and const.
    r.body = encoding == "br" ? prep->brotli : prep->gzip;
    return r;
  }
  r.file = file->file;
  r.length = file->size;
  // Comes last because it works on the file and length set above. A request with a Range header
  // has had its encoding emptied, so `etag` is the plain file's tag here.
  apply_range(request, r, etag);
  return r;
}

}  // namespace tb
