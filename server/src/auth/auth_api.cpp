/*
 * Routes auth requests to handlers that read JSON or query input, apply rate limits, call Accounts
 * and build the responses; refusals leave as ApiError exceptions. Where a password must be hashed
 * or compared, the handler first does its checks and database reads, then returns a deferred
 * response. Its slow half touches only values it captured, and its finishing half goes back to
 * Accounts. The halves pass the result through a shared_ptr, because the handler's own locals are
 * gone by then.
 */
#include "auth/auth_api.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

#include "mail/outbox.hpp"
#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/json_input.hpp"
#include "util/text.hpp"

namespace tb {

using json = nlohmann::json;

namespace {
// An empty body counts as {}, so its fields are simply absent. Text that does not parse becomes
// null and is refused like an array or a number, which leaves callers with an object they can
// search by key.
json body_of(const Request& request) {
  json body = request.body.empty() ? json::object() : parse_json_input(request.body).value_or(json());
  if (!body.is_object()) throw ApiError(400, "bad_json", "Could not parse request body as JSON");
  return body;
}

// A missing field and one of another type both read as empty, and the caller's own checks decide
// what empty means.
std::string text_field(const json& body, const char* name) {
  return body.contains(name) && body[name].is_string() ? body[name].get<std::string>() : std::string();
}

// The first match wins when a name is repeated; an absent name gives an empty string.
std::string query_value(const Request& request, const std::string& name) {
  for (const auto& [k, v] : parse_query(request.query))
    if (k == name) return v;
  return {};
}

// Trims the ends only. A blank inside the address stays, for check_new_user to refuse.
std::string trim_email(std::string email) {
  while (!email.empty() && std::isspace(static_cast<unsigned char>(email.back()))) email.pop_back();
  size_t i = 0;
  while (i < email.size() && std::isspace(static_cast<unsigned char>(email[i]))) ++i;
  return email.substr(i);
}

// Hashing runs on the network layer's slow pool: `work` there, `finish` back under the shared lock.
Response deferred(std::function<void()> work, std::function<Response()> finish, bool sign_in = false,
                  int64_t delay_ms = 0) {
  Response r;
  // Both closures run after the handler has returned, so they must own what they use: captured by
  // value or through a shared_ptr, never a reference to a local.
  r.deferred = std::make_shared<Deferred>(Deferred{
      .work = std::move(work),
      .finish = std::move(finish),
      .busy = []() -> Response {
        // Thrown, not returned, so that the refusal carries an error code and a retry time like
        // the rate limits below.
        ApiError busy(429, "over_request_rate_limit", "Too many requests at once: try again in a few seconds.");
        busy.retry_after_seconds = 5;
        throw busy;
      },
      .sign_in = sign_in,
      .delay_ms = delay_ms});
  return r;
}

[[noreturn]] void too_many(const std::string& what, int64_t wait_ms) {
  // Rounded up: 1 ms becomes 1 second and 1001 ms becomes 2. Rounding down would invite a retry
  // that is still too early.
  int64_t seconds = (wait_ms + 999) / 1000;
  ApiError e(429, "over_request_rate_limit", what + ": try again in " + std::to_string(seconds) + " seconds.");
  e.retry_after_seconds = seconds;
  throw e;
}

// The location can carry session tokens in its fragment, so the answer must not stay in a cache.
Response redirect(const std::string& location) {
  return Response{302, {{"Location", location}, {"Cache-Control", "no-store"}}, ""};
}
}  // namespace

// Path and method are matched together, so a known path with another method falls through to the
// 404.
Response AuthApi::handle(const Request& request, const std::string& sub) {
  const auto& m = request.method;
  if (sub == "/settings" && m == "GET") {
    // Fixed values that tell a client what this server offers: e-mail sign-in without a
    // confirmation mail, and no outside providers.
    json settings = {{"external", {{"discord", false}, {"email", true}, {"phone", false}, {"anonymous_users", false}}},
                     {"disable_signup", false},
                     {"mailer_autoconfirm", true},
                     {"phone_autoconfirm", false},
                     {"sms_provider", ""},
                     {"saml_enabled", false}};
    return Response::json(200, settings.dump());
  }
  if (sub == "/signup" && m == "POST") return signup(request);
  if (sub == "/token" && m == "POST") return token(request);
  if (sub == "/user" && (m == "GET" || m == "PUT")) return user(request);
  if (sub == "/logout" && m == "POST") return logout(request);
  if (sub == "/recover" && m == "POST") return recover(request);
  if (sub == "/verify" && m == "GET") return verify(request);
  if (sub == "/authorize" && m == "GET")
    throw ApiError(400, "validation_failed", "Unsupported provider: provider is not enabled");
  throw ApiError(404, "not_found", "Not found");
}

// The input is checked before the limit is charged, so a typing error uses up no sign-up. The
// limit is charged before the hash, the cost it is there to bound.
Response AuthApi::signup(const Request& request) {
  json body = body_of(request);
  json data = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
  std::string email = trim_email(text_field(body, "email")), password = text_field(body, "password");
  accounts_.check_new_user(email, password, data);
  std::string peer = throttle_key(request.remote);
  int64_t now = now_ms();
  if (int64_t wait = signups_.wait_ms(peer, now); wait > 0) too_many("Sign-up rate limit reached", wait);
  // Recorded before the outcome is known, so a sign-up that fails later still counts.
  signups_.record(peer, now);
  auto hash = std::make_shared<std::string>();
  return deferred([hash, password] { *hash = hash_password(password); },
                  [this, hash, email, data] {
                    // A parallel sign-up of the same address is caught by the unique e-mail.
                    std::string uid = accounts_.create_user(email, *hash, data);
                    return Response::json(200, accounts_.start_session(uid, "password").dump());
                  });
}

// The password grant is deferred because it compares a hash; the refresh grant only reads and
// updates a session row, so it is answered at once.
Response AuthApi::token(const Request& request) {
  json body = body_of(request);
  std::string grant = query_value(request, "grant_type");
  if (grant == "password") {
    std::string email = trim_email(text_field(body, "email")), password = text_field(body, "password");
    std::string peer = throttle_key(request.remote);
    // A verdict either refuses now or sets a delay, which is handed to the deferred response at
    // the end of this branch.
    auto verdict = signins_.check(peer, email, now_ms());
    if (verdict.refuse_ms > 0) too_many("Too many failed sign-ins", verdict.refuse_ms);
    auto stored = accounts_.stored_password(email);
    // Shared by the unknown address and the wrong password, so both count as failures and give the
    // same answer. It copies peer and email since it may run in the finishing half, and reads the
    // clock again there.
    auto refuse = [this, peer, email]() -> Response {
      signins_.failed(peer, email, now_ms());
      throw ApiError(400, "invalid_credentials", "Invalid login credentials");
    };
    if (!stored) return refuse();
    // Starts false, so nobody is signed in unless the comparison has set it.
    auto matches = std::make_shared<bool>(false);
    return deferred([matches, hash = stored->hash, password] { *matches = password_matches(hash, password); },
                    [this, matches, uid = stored->uid, refuse] {
                      if (!*matches) return refuse();
                      return Response::json(200, accounts_.start_session(uid, "password").dump());
                    },
                    true, verdict.delay_ms);
  }
  if (grant == "refresh_token") return Response::json(200, accounts_.refresh(text_field(body, "refresh_token")).dump());
  throw ApiError(400, "unsupported_grant_type", "Unsupported grant type");
}

// The scheme is matched in any case, and 7 is the length of "bearer ". The publishable key
// identifies no user, so it is turned away before token checking. A missing, bad or ended token
// gives the same 403, and a returned caller has a uid, which is why the handlers dereference it
// untested.
Caller AuthApi::bearer_caller(const Request& request) {
  std::string auth = request.header("authorization");
  std::string token = starts_with(to_lower(auth), "bearer ") ? auth.substr(7) : std::string();
  auto caller = token.empty() || token == settings_.publishable_key ? std::nullopt : accounts_.caller_from_token(token);
  if (!caller) throw ApiError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
  return *caller;
}

Response AuthApi::user(const Request& request) {
  Caller caller = bearer_caller(request);
  // handle() lets only GET and PUT reach this point, so anything but PUT is a read.
  if (request.method != "PUT") return Response::json(200, accounts_.user_json(*caller.uid).dump());
  json body = body_of(request);
  if (body.contains("email")) throw ApiError(422, "email_change_not_supported", "Changing the e-mail address is not supported");
  bool new_password = body.contains("password");
  if (new_password && !body["password"].is_string())
    throw ApiError(422, "weak_password", "Password should be at least 6 characters");
  std::string password = new_password ? body["password"].get<std::string>() : std::string();
  // Checked before the metadata is written, so a request with an unacceptable password changes
  // nothing.
  if (new_password) check_password_length(password);
  if (body.contains("data")) {
    if (!body["data"].is_object()) throw ApiError(400, "validation_failed", "User metadata must be an object");
    accounts_.update_metadata(*caller.uid, body["data"]);
  }
  if (!new_password) return Response::json(200, accounts_.user_json(*caller.uid).dump());
  auto hash = std::make_shared<std::string>();
  // The session is copied with the caller, so the finishing half can spare the one that made the
  // change.
  return deferred([hash, password] { *hash = hash_password(password); },
                  [this, hash, caller] {
                    accounts_.set_password_hash(*caller.uid, *hash);
                    // Whoever else holds a session may be the reason the password changed (a reset).
                    accounts_.end_sessions(caller, "others");
                    return Response::json(200, accounts_.user_json(*caller.uid).dump());
                  });
}

Response AuthApi::logout(const Request& request) {
  Caller caller = bearer_caller(request);
  std::string scope = query_value(request, "scope");
  // Without a scope, signing out ends the user's sessions everywhere, not just this one.
  accounts_.end_sessions(caller, scope.empty() ? "global" : scope);
  return Response{204, {}, ""};
}

// A target that is not allowed is replaced by the site's own address without an error. verify()
// needs this as much as recover(): redirect_to comes back in a link that can be edited, and tokens
// are appended to the result.
std::string AuthApi::safe_redirect(const std::string& wanted) const {
  return !wanted.empty() && redirect_allowed(settings_, wanted) ? wanted : settings_.site_url;
}

Response AuthApi::recover(const Request& request) {
  json body = body_of(request);
  // Lower-cased so that the limit below counts one address once, however it is typed.
  std::string email = to_lower(trim_email(text_field(body, "email")));
  if (email.empty()) throw ApiError(400, "validation_failed", "Unable to validate email address: invalid format");
  int64_t now = now_ms();
  if (int64_t wait = recover_limit_.wait_ms(email, now); wait > 0)
    throw ApiError(429, "over_email_send_rate_limit",
                   "For security purposes, you can only request this after " + std::to_string((wait + 999) / 1000) +
                       " seconds.");
  // Counted before the lookup, so an unknown address is limited just like a known one and the 429
  // does not tell them apart.
  recover_limit_.record(email, now);
  // The answer is the same whether or not the address has an account.
  if (auto uid = accounts_.user_by_email(email)) {
    // The link leads to verify() below. redirect_to is encoded because it is a URL inside another
    // URL's query, where its own & would cut it short.
    std::string link = settings_.site_url + "/auth/v1/verify?token=" + accounts_.create_recovery(*uid) +
                       "&type=recovery&redirect_to=" + url_encode(safe_redirect(query_value(request, "redirect_to")));
    write_mail(settings_.data_dir + "/outbox", email, "Nouveau mot de passe",
               "Pour choisir un nouveau mot de passe, ouvre ce lien dans l'heure :\r\n" + link);
  }
  return Response::json(200, "{}");
}

// Opened in a browser from the mail, so failure too is a redirect, with the error in the fragment
// for the page to read.
Response AuthApi::verify(const Request& request) {
  std::string target = safe_redirect(query_value(request, "redirect_to"));
  // A link of another type is refused without redeeming, so its token is not spent.
  auto uid = query_value(request, "type") == "recovery" ? accounts_.redeem_recovery(query_value(request, "token"))
                                                         : std::nullopt;
  if (!uid)
    return redirect(target + "#error=access_denied&error_code=otp_expired&error_description=" +
                    url_encode("Email link is invalid or has expired"));
  json s = accounts_.start_session(*uid, "recovery");
  // A browser keeps the fragment to itself and does not send it to the server, so the tokens stay
  // out of request logs. The access token goes in unencoded, as a JWT consists of URL-safe
  // characters and dots.
  return redirect(target + "#access_token=" + s["access_token"].get<std::string>() +
                  "&expires_at=" + std::to_string(s["expires_at"].get<int64_t>()) +
                  "&expires_in=" + std::to_string(s["expires_in"].get<int64_t>()) +
                  "&refresh_token=" + url_encode(s["refresh_token"].get<std::string>()) +
                  "&token_type=bearer&type=recovery");
}

}  // namespace tb
