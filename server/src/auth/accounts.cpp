/*
 * Keeps users, sessions and one-time reset tokens in database tables and turns them into signed
 * tokens. A session row holds a generation number, and a refresh token names its session and
 * generation, so raising the number makes the previous token stale. Access tokens are signed too,
 * yet checking one also looks for its session row, so deleting the row ends them early. A new user
 * takes three steps in order: the check, the slow hash that needs no database, then the insert,
 * where the unique e-mail has the last word.
 */
#include "auth/accounts.hpp"

#include <sodium.h>

#include <algorithm>

#include "auth/token.hpp"
#include "util/api_error.hpp"
#include "util/clock.hpp"
#include "util/random.hpp"

namespace tb {

using json = nlohmann::json;

namespace {
// Compared inclusively with whole seconds: a token one generation old still works 10 seconds after
// the rotation and ends the session at 11.
constexpr int64_t REUSE_GRACE_SECONDS = 10;
constexpr int64_t RECOVERY_SECONDS = 3600;
// In bytes. It bounds what reaches the slow hash, both when a password is set and when one is
// checked.
constexpr size_t PASSWORD_MAX = 1024;

// Never returns, which lets refresh() dereference its claim right after the call.
[[noreturn]] void bad_refresh(const std::string& why) {
  throw ApiError(400, "refresh_token_not_found", "Invalid Refresh Token: " + why);
}
}  // namespace

// Argon2id at libsodium's interactive cost is slow and takes much memory by design, so it belongs
// outside the shared lock. The result is one text holding the algorithm, cost, salt and hash, so
// checking needs nothing else from the user's row, and raising the cost later leaves stored hashes
// usable.
std::string hash_password(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw ApiError(500, "unexpected_failure", "could not hash the password");
  return out;
}

// The length is tested first, so an oversized password is turned down without the cost of a hash.
bool password_matches(const std::string& hash, const std::string& password) {
  return password.size() <= PASSWORD_MAX &&
         crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// Measured on the serialized JSON, so keys, quotes and braces count towards the 4096 bytes.
void check_metadata_size(const json& metadata) {
  if (metadata.dump().size() > Accounts::METADATA_MAX_BYTES)
    throw ApiError(422, "validation_failed", "User metadata is too large (4 KB at most)");
}

// Both bounds are inclusive and in bytes: 6 and 1024 pass, 5 and 1025 do not.
void check_password_length(const std::string& password) {
  if (password.size() < Accounts::PASSWORD_MIN)
    throw ApiError(422, "weak_password", "Password should be at least 6 characters");
  if (password.size() > PASSWORD_MAX) throw ApiError(422, "weak_password", "Password is too long.");
}

namespace {
// The address ends up in a mail's header: a blank or a control character there could add headers of its own.
bool has_blank_or_control(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // character without this cast.
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}
}  // namespace

// Passing reserves nothing: another sign-up can take the address while this one hashes its
// password. create_user then reports the same error as the lookup here.
void Accounts::check_new_user(const std::string& email, const std::string& password, const json& metadata) {
  if (email.empty() || email.size() > 255 || email.find('@') == std::string::npos || has_blank_or_control(email))
    throw ApiError(400, "validation_failed", "Unable to validate email address: invalid format");
  check_password_length(password);
  check_metadata_size(metadata);
  if (user_by_email(email)) throw ApiError(422, "user_already_exists", "User already registered");
}

// Takes the finished hash, not the password, and repeats none of the format checks. One time value
// fills both created_at and updated_at.
std::string Accounts::create_user(const std::string& email, const std::string& password_hash, const json& metadata) {
  std::string uid = random_uuid();
  std::string now = iso_now();
  auto st = db_.prepare(
      "INSERT INTO users (id, email, password_hash, user_metadata, created_at, updated_at) "
      "VALUES (:id, :email, :hash, :meta, :now, :now)");
  st->bind(":id", uid).bind(":email", email).bind(":hash", password_hash);
  // Anything but an object is stored as {}, so later merges find keys to work on.
  st->bind(":meta", (metadata.is_object() ? metadata : json::object()).dump()).bind(":now", now);
  try {
    st->step();
  } catch (const ApiError& e) {
    // 23505 is the SQLSTATE for a unique violation: here, an address taken since the check. Other
    // errors go on unchanged.
    if (e.code == "23505") throw ApiError(422, "user_already_exists", "User already registered");
    throw;
  }
  return uid;
}

std::optional<std::string> Accounts::user_by_email(const std::string& email) {
  auto st = db_.prepare("SELECT id FROM users WHERE email = :e");
  st->bind(":e", email);
  if (!st->step()) return std::nullopt;
  return st->text(0);
}

// Returns the hash instead of comparing it, so that the caller can run the slow comparison after
// letting go of the database.
std::optional<Accounts::StoredPassword> Accounts::stored_password(const std::string& email) {
  auto st = db_.prepare("SELECT id, password_hash FROM users WHERE email = :e");
  st->bind(":e", email);
  if (!st->step()) return std::nullopt;
  return StoredPassword{st->text(0), st->text(1)};
}

// Throws 404 when the user's row is gone. email_confirmed_at repeats created_at, since accounts
// are usable without a confirmation step.
json Accounts::user_json(const std::string& uid) {
  auto st = db_.prepare("SELECT email, user_metadata, created_at, updated_at FROM users WHERE id = :id");
  st->bind(":id", uid);
  if (!st->step()) throw ApiError(404, "user_not_found", "User not found");
  return {{"id", uid},
          {"aud", "authenticated"},
          {"role", "authenticated"},
          {"email", st->text(0)},
          {"email_confirmed_at", st->text(2)},
          {"phone", ""},
          {"app_metadata", {{"provider", "email"}, {"providers", {"email"}}}},
          {"user_metadata", json::parse(st->text(1), nullptr, false)},
          {"identities", json::array()},
          {"created_at", st->text(2)},
          {"updated_at", st->text(3)},
          {"is_anonymous", false}};
}

// Leaves the user's sessions alone; a caller that wants them ended does so itself.
void Accounts::set_password_hash(const std::string& uid, const std::string& password_hash) {
  auto st = db_.prepare("UPDATE users SET password_hash = :h, updated_at = :t WHERE id = :id");
  st->bind(":h", password_hash).bind(":t", iso_now()).bind(":id", uid);
  st->step();
}

// Merges top-level keys only: {"a":1,"b":2} with {"a":null,"c":3} gives {"b":2,"c":3}, and a
// nested object is replaced whole. `data` must be an object, because key() throws on an array's
// iterator.
void Accounts::update_metadata(const std::string& uid, const json& data) {
  json merged = user_json(uid)["user_metadata"];
  // Stored text that does not parse comes back from user_json as a discarded value, which is no
  // object either.
  if (!merged.is_object()) merged = json::object();
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.value().is_null()) merged.erase(it.key());
    else merged[it.key()] = it.value();
  }
  // The merged result is measured, since small updates could add up past the limit, and before the
  // write, so a refused update changes nothing.
  check_metadata_size(merged);
  auto st = db_.prepare("UPDATE users SET user_metadata = :m, updated_at = :t WHERE id = :id");
  st->bind(":m", merged.dump()).bind(":t", iso_now()).bind(":id", uid);
  st->step();
}

// Writes nothing: the session row must already hold `generation`, or the refresh token made here
// would not match it. The user is read afresh, so a refresh picks up changed metadata, while an
// access token already handed out keeps the old values until it expires.
json Accounts::session_response(const std::string& uid, const std::string& session_id, int64_t generation,
                                const std::string& method) {
  json user = user_json(uid);
  int64_t now = now_seconds();
  json claims = {{"iss", issuer_},
                 {"sub", uid},
                 {"aud", "authenticated"},
                 {"exp", now + ACCESS_TOKEN_SECONDS},
                 {"iat", now},
                 {"email", user["email"]},
                 {"phone", ""},
                 {"app_metadata", user["app_metadata"]},
                 {"user_metadata", user["user_metadata"]},
                 {"role", "authenticated"},
                 {"aal", "aal1"},
                 {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
                 {"session_id", session_id},
                 {"is_anonymous", false}};
  return {{"access_token", sign_jwt(claims, secret_)},
          {"token_type", "bearer"},
          {"expires_in", ACCESS_TOKEN_SECONDS},
          {"expires_at", now + ACCESS_TOKEN_SECONDS},
          {"refresh_token", make_refresh_token(session_id, generation, secret_)},
          {"user", user}};
}

// The row goes in at generation 0 before the response is built, so the first refresh token matches
// it. `method` ends up in the token's amr claim.
json Accounts::start_session(const std::string& uid, const std::string& method) {
  std::string sid = random_uuid();
  auto st = db_.prepare("INSERT INTO sessions (id, user_id, generation, rotated_at, created_at) VALUES (:s, :u, 0, 0, :t)");
  st->bind(":s", sid).bind(":u", uid).bind(":t", iso_now());
  st->step();
  return session_response(uid, sid, 0, method);
}

// With the row at generation 5, token 5 moves it to 6 and gets token 6. Token 4 gets token 5 again
// if the rotation was at most 10 seconds ago. Any other generation deletes the session.
json Accounts::refresh(const std::string& refresh_token) {
  auto claim = read_refresh_token(refresh_token, secret_);
  if (!claim) bad_refresh("Refresh Token Not Found");
  auto st = db_.prepare("SELECT user_id, generation, rotated_at FROM sessions WHERE id = :s");
  st->bind(":s", claim->session_id);
  if (!st->step()) bad_refresh("Refresh Token Not Found");
  std::string uid = st->text(0);
  int64_t generation = st->integer(1), rotated_at = st->integer(2), now = now_seconds();
  if (claim->generation == generation) {
    // The old generation in the WHERE clause lets the row advance only from the value just read.
    auto up = db_.prepare("UPDATE sessions SET generation = :g, rotated_at = :t WHERE id = :s AND generation = :old");
    up->bind(":g", generation + 1).bind(":t", now).bind(":s", claim->session_id).bind(":old", generation);
    up->step();
    return session_response(uid, claim->session_id, generation + 1, "password");
  }
  // Tabs of one browser race to refresh: the token rotated a moment ago still yields the current session.
  if (claim->generation == generation - 1 && now - rotated_at <= REUSE_GRACE_SECONDS)
    return session_response(uid, claim->session_id, generation, "password");
  // An older token presented again means it leaked: end the whole session.
  end_sessions(Caller{uid, {}, claim->session_id, 0}, "local");
  // By now the session row is deleted, so its newest tokens stop working as well and the user has
  // to sign in again.
  throw ApiError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
}

// Any scope other than "local" and "others" ends all of the user's sessions.
void Accounts::end_sessions(const Caller& caller, const std::string& scope) {
  end_sessions_where(scope == "local"    ? "id = :s"
                     : scope == "others" ? "user_id = :u AND id <> :s"
                                         : "user_id = :u",
                     caller);
}

// `condition` is pasted into the SQL, so it must be a fixed text such as those above, with values
// passed only through :s and :u.
void Accounts::end_sessions_where(const std::string& condition, const Caller& caller) {
  auto st = db_.prepare("DELETE FROM sessions WHERE " + condition + " RETURNING id");
  // Both names are bound whatever the condition uses, although "id = :s" has no :u and "user_id =
  // :u" has no :s.
  st->bind(":s", caller.session_id).bind(":u", caller.uid);
  std::vector<std::string> ended;
  while (st->step()) ended.push_back(st->text(0));
  // Called once with the whole list, after the loop has run the delete to its end, and not at all
  // when no session matched.
  if (!ended.empty() && sessions_ended_) sessions_ended_(ended);
}

std::optional<Caller> Accounts::caller_from_token(const std::string& token) {
  auto claims = verify_jwt(token, secret_, now_seconds());
  // A missing claim reads as null through [], so it fails is_string() here instead of throwing.
  if (!claims || !(*claims)["sub"].is_string() || !(*claims)["session_id"].is_string()) return std::nullopt;
  Caller caller{(*claims)["sub"].get<std::string>(), claims->value("email", ""),
                (*claims)["session_id"].get<std::string>(), (*claims)["exp"].get<int64_t>()};
  // Matching the user as well as the id ties the session to the token's sub.
  auto st = db_.prepare("SELECT 1 FROM sessions WHERE id = :s AND user_id = :u");
  st->bind(":s", caller.session_id).bind(":u", caller.uid);
  if (!st->step()) return std::nullopt;
  return caller;
}

// The table gets only a digest; the plain token exists in the return value alone, for the mailed
// link, and cannot be looked up again.
std::string Accounts::create_recovery(const std::string& uid) {
  std::string token = random_token(32);
  auto st = db_.prepare("INSERT INTO recovery_tokens (token_hash, user_id, expires_at) VALUES (:h, :u, :e)");
  st->bind(":h", token_digest(token, secret_)).bind(":u", uid).bind(":e", now_seconds() + RECOVERY_SECONDS);
  st->step();
  return token;
}

// Looking the token up and deleting it share one transaction, so it is read and spent as one step.
std::optional<std::string> Accounts::redeem_recovery(const std::string& token) {
  Transaction tx(db_);
  auto st = db_.prepare("SELECT user_id, expires_at FROM recovery_tokens WHERE token_hash = :h");
  st->bind(":h", token_digest(token, secret_));
  // Nothing has been written yet, so leaving without a commit loses nothing.
  if (!st->step()) return std::nullopt;
  std::string uid = st->text(0);
  bool fresh = st->integer(1) > now_seconds();
  // A link works once: it is spent even when it has expired.
  auto del = db_.prepare("DELETE FROM recovery_tokens WHERE token_hash = :h");
  del->bind(":h", token_digest(token, secret_));
  del->step();
  // Committed before the expiry is acted on: returning first would leave the delete of an expired
  // token uncommitted.
  tx.commit();
  if (!fresh) return std::nullopt;
  return uid;
}

}  // namespace tb
