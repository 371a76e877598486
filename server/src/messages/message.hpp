#pragma once
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tb {

// A parsed HTTP request, independent of the network library.
struct Request {
  std::string method;
  std::string path;   // still percent-encoded
  std::string query;  // raw, without '?'
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::string remote;  // the peer's address as the connection gives it, never a header

  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct Response;

// An answer that needs slow work first (password hashing): the network layer runs `work` on its slow
// pool without the shared lock, then `finish` under the lock, which gives the answer. When the pool is
// full, `busy` is the answer. A read runs `work` on the read pool instead, and `finish` or `busy` without
// the lock.
struct Deferred {
  std::function<void()> work;
  std::function<Response()> finish;
  std::function<Response()> busy;
  bool read = false;
  // A sign-in: it may take the places of the pool kept for sign-ins, and runs before other work.
  bool sign_in = false;
  // The work starts no sooner than this: a throttled sign-in is slowed down rather than refused.
  int64_t delay_ms = 0;
};

// An open file descriptor, closed with its last owner.
struct OpenFile {
  explicit OpenFile(int fd_) : fd(fd_) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { ::close(fd); }
  const int fd;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::shared_ptr<Deferred> deferred;  // set instead of the fields above
  // When set, the body is `length` bytes of this file from `offset`: the network layer reads them outside
  // the core lock, so a large download never holds it.
  std::shared_ptr<const OpenFile> file;
  uint64_t offset = 0;
  uint64_t length = 0;

  static Response json(int status, std::string body) {
    return Response{status, {{"Content-Type", "application/json; charset=utf-8"}}, std::move(body)};
  }
  uint64_t body_size() const { return file ? length : body.size(); }
};

// A header value that cannot end its line early or smuggle another header: no control characters but tab.
inline bool header_value_ok(std::string_view value) {
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

}  // namespace tb
