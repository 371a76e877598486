#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "messages/message.hpp"
#include "messages/served_file.hpp"

namespace tb {

// The built front end (`dist/`): each file is hashed and, when it is text, compressed once (at start, or
// the first time it is served after a rebuild), never per request. Safe to call from any thread without
// the core lock.
class StaticFiles {
 public:
  explicit StaticFiles(std::filesystem::path root) : root_(std::move(root)) {}
  // Prepares every file now, so that the first visitors do not pay for compression.
  void warm();
  Response serve(const Request& request);

 private:
  struct Prepared {
    uint64_t size;
    int64_t mtime_ns;
    std::string etag;  // quoted, of the plain bytes
    std::string brotli;  // empty when it would not be smaller
    std::string gzip;
    std::string policy;  // a page's Content-Security-Policy, empty for other files
  };
  std::shared_ptr<const Prepared> prepared(const ServedFile& file);

  std::filesystem::path root_;
  std::mutex lock_;  // guards cache_
  std::map<std::filesystem::path, std::shared_ptr<const Prepared>> cache_;
};

}  // namespace tb
