#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "auth/auth_api.hpp"
#include "http/message.hpp"
#include "http/settings.hpp"
#include "http/static_files.hpp"
#include "realtime/hub.hpp"
#include "rest/executor.hpp"
#include "rest/procedures.hpp"
#include "storage/bucket.hpp"

namespace tb {

// Sends each request to its API and renders every ApiError in the client's shape for that API.
class Router {
 public:
  Router(const Settings& settings, Accounts& accounts, AuthApi& auth, RestExecutor& rest, Procedures& procedures,
         Bucket& bucket, Hub& hub, StaticFiles& static_files)
      : settings_(settings), accounts_(accounts), auth_(auth), rest_(rest), procedures_(procedures), bucket_(bucket),
        hub_(hub), static_files_(static_files) {}

  Response handle(const Request& request);
  // The largest body accepted for a path (uploads may be bigger than table writes, files take none).
  int64_t body_limit(const std::string& path) const;
  // The answer to a request that would be refused whatever its body says (a wrong key), given on its
  // head so that the body is never read.
  std::optional<Response> refusal_before_body(const Request& head);
  bool apikey_ok(const std::string& key) const { return key == settings_.publishable_key; }
  // Uploads stream: their headers are checked first (key, caller, membership, size, type), and a refusal
  // comes back in `refusal` with no upload. `finish_upload` runs once the body is in, under the core lock.
  bool is_upload(const Request& head) const;
  std::unique_ptr<Upload> begin_upload(const Request& head, Response& refusal);
  Response finish_upload(const Request& head, Upload& upload);
  // False for the built front end's files, which touch neither the database nor the hub.
  bool needs_core_lock(const std::string& path) const;

 private:
  void check_apikey(const Request& request) const;
  Response route(const Request& request);
  // Runs `answer`, renders its errors in the client's shape for the path's API and adds the CORS headers.
  Response shaped(const std::string& method, const std::string& path, const std::function<Response()>& answer);
  Response rest(const Request& request, const std::string& sub);
  Response storage(const Request& request, const std::string& sub);
  Response http_send(const Request& request, const std::string& sub);
  Caller caller_of(const Request& request);

  const Settings& settings_;
  Accounts& accounts_;
  AuthApi& auth_;
  RestExecutor& rest_;
  Procedures& procedures_;
  Bucket& bucket_;
  Hub& hub_;
  StaticFiles& static_files_;
};

}  // namespace tb
