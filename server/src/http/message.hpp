#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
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
// full, `busy` is the answer.
struct Deferred {
  std::function<void()> work;
  std::function<Response()> finish;
  std::function<Response()> busy;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::shared_ptr<Deferred> deferred;  // set instead of the fields above

  static Response json(int status, std::string body) {
    return Response{status, {{"Content-Type", "application/json; charset=utf-8"}}, std::move(body)};
  }
};

}  // namespace tb
