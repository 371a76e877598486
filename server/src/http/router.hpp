#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "auth/auth_api.hpp"
#include "config/settings.hpp"
#include "http/static_files.hpp"
#include "messages/message.hpp"
#include "realtime/event_procedure.hpp"
#include "realtime/hub.hpp"
#include "rest/executor.hpp"
#include "rest/procedures.hpp"
#include "storage/bucket.hpp"

namespace tb {

// Sends each request to its API and renders every ApiError in the client's shape for that API.
class Router {
 public:
  Router(const Settings& settings, Database& db, Accounts& accounts, AuthApi& auth, RestExecutor& rest,
         Procedures& procedures, Bucket& bucket, Hub& hub, StaticFiles& static_files)
      : settings_(settings), db_(db), accounts_(accounts), auth_(auth), rest_(rest), procedures_(procedures),
        bucket_(bucket), hub_(hub), static_files_(static_files) {}

  // A read answers later, on the read pool, and takes the request's body with it; a member's event is
  // answered at once when a reader is free.
  Response handle(Request& request);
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
  // False for what touches neither the database's writer nor the hub: the built front end's files,
  // preflights, the auth settings, and reads, whose answer comes later from the read pool.
  bool needs_core_lock(const Request& head) const;

 private:
  // Table selects, the spectator procedures, public files and HTTP broadcasts only read the database
  // (broadcasts then go through the rosters, which have their own locks).
  bool is_read(const Request& head) const;
  // Runs the request later on the read pool, on one of the database's readers, in one snapshot.
  Response read_later(Request& request);
  // Runs the read at once on a reader free now, in one snapshot; nothing when none is.
  std::optional<Response> read_now(const Request& request);
  void check_apikey(const Request& request) const;
  Response route(const Request& request);
  // Runs `answer`, renders its errors in the client's shape for the path's API and adds the CORS headers.
  Response shaped(const std::string& method, const std::string& path, const std::function<Response()>& answer);
  Response rest(const Request& request, const std::string& sub);
  Response storage(const Request& request, const std::string& sub);
  Response http_send(const Request& request, const std::string& sub);
  Caller caller_of(const Request& request);

  const Settings& settings_;
  Database& db_;
  Accounts& accounts_;
  AuthApi& auth_;
  RestExecutor& rest_;
  Procedures& procedures_;
  Bucket& bucket_;
  Hub& hub_;
  StaticFiles& static_files_;
  EventProcedure events_{db_, hub_};
};

}  // namespace tb
