#pragma once
// HTTPS requests of the update task.
#include <string>
#include <string_view>

#include "update/failure.h"

namespace tessarine {

struct HttpResponse {
  long status = 0;
  std::string body;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A GET with the given Accept header; a failure only when no response came (network, TLS).
  virtual Result<HttpResponse> get(const std::string& url, std::string_view accept) = 0;
};

class CurlHttpClient final : public HttpClient {
 public:
  // `caFile`: trust only these authorities instead of the system's (tests use their own CA).
  explicit CurlHttpClient(std::string userAgent, std::string caFile = {});
  Result<HttpResponse> get(const std::string& url, std::string_view accept) override;

 private:
  std::string userAgent_;
  std::string caFile_;
};

}  // namespace tessarine
