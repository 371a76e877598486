/*
 * Turns a request into a Response: the path prefix picks the API, the key and the caller are
 * checked, and the auth, table, procedure, bucket or hub code, or the built files, give the
 * answer. handle is the main entry; it packs reads into a Deferred whose work runs later and sends
 * the rest through route at once. shaped wraps both, so the code below it can throw ApiError and
 * leave the rendering to it. Uploads take their own way, begin_upload on the head and
 * finish_upload once the body is in.
 */
#include "http/router.hpp"

#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>

#include "util/api_error.hpp"
#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tb {

using json = nlohmann::json;

namespace {
enum class Family { Auth, Rest, Storage, Other };

const char* ALLOW_HEADERS =
    "apikey, authorization, x-client-info, x-supabase-api-version, content-type, accept, accept-profile, "
    "content-profile, prefer, x-retry-count, x-upsert, cache-control, x-metadata, content-encoding";
const char* ALLOW_METHODS = "GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS";
const std::string SEND_PREFIX = "/realtime/v1/api/broadcast/";
const std::string UPLOAD_PREFIX = "/storage/v1/object/" + std::string(Bucket::NAME) + "/";
const std::string EVENT_PROCEDURE_PATH = "/rest/v1/rpc/" + std::string(EventProcedure::NAME);
const char* EXPOSE_HEADERS = "Content-Range, X-Supabase-Api-Version, Retry-After";

Family family_of(const std::string& path) {
  if (starts_with(path, "/auth/v1/")) return Family::Auth;
  if (starts_with(path, "/rest/v1/")) return Family::Rest;
  if (starts_with(path, "/storage/v1/")) return Family::Storage;
  return Family::Other;
}

// Realtime paths have no Family of their own, so they count as API here while their errors take
// the default shape.
bool is_api(const std::string& path) { return family_of(path) != Family::Other || starts_with(path, "/realtime/"); }

// Links opened from a mail or a provider page carry no API key.
bool is_navigation(const std::string& path) { return path == "/auth/v1/verify" || path == "/auth/v1/authorize"; }

Response error_response(Family family, const ApiError& e) {
  // Messages quote what the request said, which may be any bytes; the client reads JSON text.
  const std::string code = valid_utf8(e.code), message = valid_utf8(e.what());
  json body;
  // Each API's client looks for the error under different keys. Storage also wants the status as
  // text in the body, so a 404 reads "404" there.
  switch (family) {
    case Family::Auth:
      body = {{"code", code}, {"error_code", code}, {"msg", message}};
      break;
    case Family::Storage:
      body = {{"statusCode", std::to_string(e.status)}, {"error", code}, {"message", message}};
      break;
    default:
      body = {{"code", code},
              {"details", e.details.empty() ? json(nullptr) : json(valid_utf8(e.details))},
              {"hint", e.hint.empty() ? json(nullptr) : json(valid_utf8(e.hint))},
              {"message", message}};
  }
  auto r = Response::json(e.status, body.dump());
  if (e.retry_after_seconds > 0) r.headers.emplace_back("Retry-After", std::to_string(e.retry_after_seconds));
  if (family == Family::Auth) r.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
  return r;
}

}  // namespace

// The order of the tests matters: uploads lie under /storage/, which the last line would give a
// limit of 0, and the event procedure lies under /rest/v1/, which would get the general limit.
int64_t Router::body_limit(const std::string& path) const {
  if (starts_with(path, UPLOAD_PREFIX)) return settings_.upload_max + 64 * 1024;
  if (path == EVENT_PROCEDURE_PATH) return static_cast<int64_t>(EventProcedure::BODY_MAX);
  // The built front end's files and bucket reads take no body.
  return is_api(path) && !starts_with(path, "/storage/") ? settings_.body_max : 0;
}

std::optional<Response> Router::refusal_before_body(const Request& head) {
  if (!is_api(head.path) || is_navigation(head.path)) return std::nullopt;
  // shaped turns a thrown refusal into an ordinary Response, so this flag, cleared once the key
  // has passed, is what tells the two outcomes apart.
  bool refused = true;
  Response r = shaped(head.method, head.path, [&] {
    check_apikey(head);
    refused = false;
    return Response{};
  });
  if (!refused) return std::nullopt;
  return r;
}

// Procedures are tested before the general /rest/v1/ rule, since they are called by POST: a POST
// to rpc/spectate is a read, while a GET under rpc/ is not.
bool Router::is_read(const Request& head) const {
  const std::string& path = head.path;
  bool get = head.method == "GET" || head.method == "HEAD";
  // A member's event reads his membership and goes out through the channel's roster, like HTTP broadcasts.
  if (starts_with(path, "/rest/v1/rpc/"))
    return head.method == "POST" && (path == "/rest/v1/rpc/spectate" || path == "/rest/v1/rpc/spectate_messages" ||
                                     path == EVENT_PROCEDURE_PATH);
  if (starts_with(path, "/rest/v1/") || starts_with(path, "/storage/v1/object/public/")) return get;
  // Without a slash at its end, this prefix covers both the plain broadcast path and the longer
  // one that names a topic and an event.
  return head.method == "POST" && starts_with(path, "/realtime/v1/api/broadcast");
}

bool Router::needs_core_lock(const Request& head) const {
  if (!is_api(head.path) || head.method == "OPTIONS" || is_read(head)) return false;
  return !(head.method == "GET" && head.path == "/auth/v1/settings");
}

Response Router::read_later(Request& request) {
  // The work runs after this call has returned, so it needs a request of its own. Only the body is
  // moved; method and path are copied because handle still reads them from the original.
  auto own = std::make_shared<Request>(
      Request{request.method, request.path, request.query, request.headers, std::move(request.body), request.remote});
  auto answer = std::make_shared<Response>();
  auto failure = std::make_shared<std::exception_ptr>();
  Response r;
  r.deferred = std::make_shared<Deferred>(Deferred{
      .work = [this, own, answer, failure] {
        // An exception must not escape on the pool's thread: it is kept here and thrown again by
        // `finish`, where shaped can render it.
        try {
          auto reading = db_.read_scope();
          *answer = route(*own);
        } catch (...) {
          *failure = std::current_exception();
        }
      },
      .finish = [answer, failure] {
        if (*failure) std::rethrow_exception(*failure);
        return std::move(*answer);
      },
      .busy = []() -> Response {
        // The client retries a GET that meets a 503 after `Retry-After`.
        ApiError busy(503, "busy", "The server is busy, try again shortly");
        // Thrown rather than returned, so that shaped gives it the error shape of the path's API
        // and the Retry-After header.
        busy.retry_after_seconds = 1;
        throw busy;
      },
      .read = true});
  return r;
}

std::optional<Response> Router::read_now(const Request& request) {
  // Held until route has returned, so the whole answer is read through this one reader. When none
  // is free, handle falls back to read_later.
  auto reading = db_.read_scope_if_free();
  if (!reading) return std::nullopt;
  return shaped(request.method, request.path, [&] { return route(request); });
}

Response Router::handle(Request& request) {
  // A member's event reads two short rows and the other players wait for it: it runs on the socket's own
  // thread when a reader is free, without waking a pool thread before anyone gets it.
  if (request.method == "POST" && request.path == EVENT_PROCEDURE_PATH)
    if (auto answer = read_now(request)) return std::move(*answer);
  Response r = is_read(request) ? read_later(request)
                                 : shaped(request.method, request.path, [&] { return route(request); });
  if (r.deferred) {
    // The later steps answer in the same shape as the first.
    for (auto* step : {&r.deferred->finish, &r.deferred->busy})
      *step = [this, method = request.method, path = request.path, f = std::move(*step)] { return shaped(method, path, f); };
  }
  return r;
}

bool Router::is_upload(const Request& head) const {
  return (head.method == "POST" || head.method == "PUT") && starts_with(head.path, UPLOAD_PREFIX);
}

std::unique_ptr<Upload> Router::begin_upload(const Request& head, Response& refusal) {
  std::unique_ptr<Upload> upload;
  // Whatever is thrown inside becomes `refusal` and leaves `upload` null. `refusal` is assigned on
  // success too, with an empty response, so the null pointer is the sign to test.
  refusal = shaped(head.method, head.path, [&] {
    check_apikey(head);
    // The prefix is cut off by its length, without a check, so is_upload must already hold for
    // this head.
    upload = bucket_.begin_upload(caller_of(head), url_decode(head.path.substr(UPLOAD_PREFIX.size()), false), head);
    return Response{};
  });
  return upload;
}

Response Router::finish_upload(const Request& head, Upload& upload) {
  return shaped(head.method, head.path, [&] { return bucket_.finish_upload(upload); });
}

Response Router::shaped(const std::string& method, const std::string& path, const std::function<Response()>& answer) {
  Family family = family_of(path);
  Response r;
  try {
    r = answer();
  } catch (const ApiError& e) {
    r = error_response(family, e);
  } catch (const std::exception& e) {
    // The cause goes to the log, while the client gets a general message with no internal detail.
    // The path is cleaned first, as it may hold any bytes.
    std::cerr << "error on " << method << " " << valid_utf8(path) << ": " << e.what() << "\n";
    r = error_response(family, ApiError(500, "XX000", "Internal server error"));
  }
  // A deferred response is no answer yet. Its headers are added when its later step comes through
  // here, which avoids adding them twice.
  if (!r.deferred && is_api(path)) {
    r.headers.emplace_back("Access-Control-Allow-Origin", "*");
    r.headers.emplace_back("Access-Control-Expose-Headers", EXPOSE_HEADERS);
  }
  return r;
}

void Router::check_apikey(const Request& request) const {
  // The header wins, and the query is read when the header is missing or empty. If the query names
  // the key several times, the last one counts.
  std::string key = request.header("apikey");
  if (key.empty())
    for (const auto& [k, v] : parse_query(request.query))
      if (k == "apikey") key = v;
  if (!apikey_ok(key)) throw ApiError(401, "invalid_api_key", "Invalid API key");
}

Caller Router::caller_of(const Request& request) {
  std::string auth = request.header("authorization");
  // The scheme matches in any case, but the token is cut from the original text, since
  // lower-casing would spoil it. "bearer " is 7 characters long.
  if (!starts_with(to_lower(auth), "bearer ")) return Caller{};
  std::string token = auth.substr(7);
  // A client with nobody signed in may send the publishable key as its bearer token. It is no
  // member's token, so it gives an anonymous caller instead of a 401.
  if (token == settings_.publishable_key) return Caller{};
  auto caller = accounts_.caller_from_token(token);
  if (!caller) throw ApiError(401, "PGRST301", "JWT expired or invalid");
  return *caller;
}

Response Router::route(const Request& request) {
  const std::string& path = request.path;
  bool api = is_api(path);
  // Preflights are answered before the key check because browsers send them without the `apikey`
  // header; a 401 here would block the real request.
  if (request.method == "OPTIONS" && api) {
    return Response{204,
                    {{"Access-Control-Allow-Headers", ALLOW_HEADERS},
                     {"Access-Control-Allow-Methods", ALLOW_METHODS},
                     {"Access-Control-Max-Age", "86400"}},
                    ""};
  }
  // Public objects also come before the key check, as an image tag in a page can't add a header.
  if (starts_with(path, "/storage/v1/object/public/")) return storage(request, path.substr(11));
  if (!api) return static_files_.serve(request);

  if (!is_navigation(path)) check_apikey(request);

  // The cut keeps the slash: "/auth/v1/settings" is passed on as "/settings", and
  // "/storage/v1/object/x" as "/object/x".
  if (starts_with(path, "/auth/v1/")) return auth_.handle(request, path.substr(8));
  if (starts_with(path, "/rest/v1/")) return rest(request, path.substr(8));
  if (starts_with(path, "/storage/v1/")) return storage(request, path.substr(11));
  if (path == "/realtime/v1/api/broadcast" && request.method == "POST") {
    // A body that doesn't parse becomes a JSON null, and the hub's status decides the answer.
    json body = parse_json_input(request.body).value_or(json());
    int status = hub_.http_broadcast(caller_of(request), body);
    return Response::json(status, status == 202 ? "{}" : R"({"message":"broadcast refused"})");
  }
  if (starts_with(path, SEND_PREFIX) && request.method == "POST") return http_send(request, path.substr(SEND_PREFIX.size()));
  throw ApiError(404, "not_found", "Not found");
}

// `httpSend`: POST /realtime/v1/api/broadcast/<topic>/events/<event>, the payload as the body.
Response Router::http_send(const Request& request, const std::string& sub) {
  // Split before decoding, so an encoded slash in the topic can't be taken for the separator.
  // "room%2F1/events/move" gives the topic "room/1" and the event "move".
  auto at = sub.find("/events/");
  if (at == std::string::npos) throw ApiError(404, "not_found", "Not found");
  std::string topic = url_decode(sub.substr(0, at), false);
  std::string event = url_decode(sub.substr(at + 8), false);
  bool raw = starts_with(to_lower(request.header("content-type")), "application/octet-stream");
  std::string payload = request.body;
  if (!raw) {
    auto parsed = parse_json_input(request.body);
    if (!parsed) return Response::json(400, R"({"message":"The payload is not valid JSON"})");
    // JSON is passed on as written out again by the parser, so its spacing may differ from what
    // was sent; a raw payload keeps its bytes.
    payload = parsed->dump();
  }
  int status = hub_.http_send(caller_of(request), topic, event, raw ? 0 : 1, payload);
  if (status == 401) return Response::json(401, R"({"message":"A signed-in member's token is required"})");
  if (status == 403) return Response::json(403, R"({"message":"Unauthorized: not a member of this campaign"})");
  return Response::json(status, "{}");
}

Response Router::rest(const Request& request, const std::string& sub) {
  // The caller is worked out before the name is looked at, so an expired token gives 401 for
  // tables and procedures alike.
  Caller caller = caller_of(request);
  std::string name = url_decode(sub.substr(1), false);
  if (starts_with(name, "rpc/")) {
    if (request.method != "POST") throw ApiError(405, "PGRST117", "Unsupported HTTP method: " + request.method);
    if (name.substr(4) == EventProcedure::NAME) {
      events_.call(caller, request.body);
      return Response{204, {}, ""};
    }
    return Response::json(200, procedures_.call(caller, name.substr(4), request.body, request.remote));
  }
  RestRequest r;
  r.method = request.method;
  r.table = name;
  r.params = parse_query(request.query);
  r.body = request.body;
  r.single = request.header("accept").find("application/vnd.pgrst.object+json") != std::string::npos;
  // "return=representation, count=exact" splits into two preferences, the second with a leading
  // space that is stripped. Unknown ones are ignored, except a resolution, which is refused below
  // because it would change what a write does.
  for (auto pref : split(request.header("prefer"), ',')) {
    while (!pref.empty() && pref.front() == ' ') pref.erase(0, 1);
    if (pref == "return=representation") r.return_representation = true;
    if (pref == "count=exact") r.count_exact = true;
    if (starts_with(pref, "resolution=")) r.resolution = pref.substr(11);
  }
  if (!r.resolution.empty() && r.resolution != "merge-duplicates" && r.resolution != "ignore-duplicates")
    throw ApiError(400, "PGRST100", "unsupported resolution: " + r.resolution);
  RestResult result = rest_.run(caller, r);
  Response response = Response::json(result.status, result.body);
  // Response::json has set headers for a body that isn't there. They are cleared before
  // Content-Range is added, or that would be lost too.
  if (result.body.empty()) response.headers.clear();
  if (result.content_range) response.headers.emplace_back("Content-Range", *result.content_range);
  return response;
}

Response Router::storage(const Request& request, const std::string& sub) {
  const std::string PUBLIC = "/object/public/" + std::string(Bucket::NAME) + "/";
  if (starts_with(sub, PUBLIC) && (request.method == "GET" || request.method == "HEAD")) {
    auto r = bucket_.read(url_decode(sub.substr(PUBLIC.size()), false), request);
    r.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return r;
  }
  // Other methods and paths end here, uploads included, since those go through begin_upload and
  // never need this route.
  throw ApiError(404, "not_found", "Object not found");
}

}  // namespace tb
