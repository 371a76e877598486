/*
 * Makes and checks JWTs, refresh tokens and digests of one-time tokens, and loads the secret
 * behind them. One HMAC-SHA256 helper serves all three; refresh tokens and digests put their own
 * prefix before the data, so a MAC made for one does not pass for the other. The two readers
 * recompute the MAC over the text as received and answer nullopt when a check fails. The secret
 * comes from a file, or is generated and stored when that file cannot be opened.
 */
#include "auth/token.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "util/random.hpp"
#include "util/text.hpp"

namespace tb {

using json = nlohmann::json;

namespace {
constexpr size_t SECRET_BYTES = 32;

// Returns the raw MAC bytes, so callers encode them. The init/update/final form takes a key of any
// length, which a secret file longer than 32 bytes needs.
std::string hmac(const std::string& data, const std::string& secret) {
  unsigned char out[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  crypto_auth_hmacsha256_final(&st, out);
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

// Lengths are compared first because sodium_memcmp reads a.size() bytes from both. Its running
// time does not depend on where the bytes differ, so it does not tell how much of a MAC matched.
bool same(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

std::string sign_jwt(const json& claims, const std::string& secret) {
  std::string head = base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url_encode(claims.dump());
  return head + "." + base64url_encode(hmac(head, secret));
}

std::optional<json> verify_jwt(const std::string& token, const std::string& secret, int64_t now_seconds) {
  auto parts = split(token, '.');
  if (parts.size() != 3) return std::nullopt;
  std::string header, payload, signature;
  if (!base64url_decode(parts[0], header) || !base64url_decode(parts[1], payload) ||
      !base64url_decode(parts[2], signature))
    return std::nullopt;
  // The MAC covers the encoded parts as they came, so nothing is serialized again, and it is
  // checked before any JSON is parsed.
  if (!same(signature, hmac(parts[0] + "." + parts[1], secret))) return std::nullopt;
  auto h = json::parse(header, nullptr, false);
  if (!h.is_object() || h.value("alg", "") != "HS256") return std::nullopt;
  auto claims = json::parse(payload, nullptr, false);
  if (!claims.is_object() || !claims.contains("exp") || !claims["exp"].is_number()) return std::nullopt;
  // A token is already expired at exp itself: exp 1000 passes at 999 and fails at 1000.
  if (claims["exp"].get<int64_t>() <= now_seconds) return std::nullopt;
  return claims;
}

// For id s1 and generation 2 the MAC covers refresh:s1.2 and the token reads s1.2.MAC. The id must
// hold no dot, or read_refresh_token finds more than three parts.
std::string make_refresh_token(const std::string& session_id, int64_t generation, const std::string& secret) {
  std::string body = session_id + "." + std::to_string(generation);
  return body + "." + base64url_encode(hmac("refresh:" + body, secret));
}

std::optional<RefreshClaim> read_refresh_token(const std::string& token, const std::string& secret) {
  auto parts = split(token, '.');
  // Eighteen digits fit in int64_t, whose largest value has nineteen, so after the digit check
  // below stoll cannot overflow.
  if (parts.size() != 3 || parts[0].empty() || parts[1].empty() || parts[1].size() > 18) return std::nullopt;
  for (char c : parts[1])
    if (c < '0' || c > '9') return std::nullopt;
  std::string mac;
  if (!base64url_decode(parts[2], mac)) return std::nullopt;
  if (!same(mac, hmac("refresh:" + parts[0] + "." + parts[1], secret))) return std::nullopt;
  return RefreshClaim{parts[0], std::stoll(parts[1])};
}

std::string token_digest(const std::string& token, const std::string& secret) {
  return base64url_encode(hmac("once:" + token, secret));
}

std::string load_or_create_secret(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    std::string secret = ss.str();
    if (secret.size() < SECRET_BYTES) throw std::runtime_error("signing secret too short: " + path);
    return secret;
  }
  std::string secret = random_bytes(SECRET_BYTES);
  // O_EXCL makes this fail when the file exists after all, for example when it could not be opened
  // for reading, so a stored secret is not overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw std::runtime_error("cannot create signing secret: " + path);
  bool ok = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write signing secret: " + path);
  return secret;
}

}  // namespace tb
