/*
 * Covers the signed access token, the refresh token and the file that keeps the signing secret.
 * Tokens are made with a fixed 32-byte secret and then read back whole, altered, or under another
 * secret. The current time is an argument of verify_jwt, so expiry is tested without waiting.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>

#include "auth/token.hpp"
#include "util/text.hpp"

namespace tb {
namespace {

const std::string SECRET(32, 's');

TEST(Jwt, SignsAndVerifies) {
  nlohmann::json claims = {{"sub", "u1"}, {"exp", 2000}};
  auto token = sign_jwt(claims, SECRET);
  auto back = verify_jwt(token, SECRET, 1000);
  ASSERT_TRUE(back);
  EXPECT_EQ((*back)["sub"], "u1");
}

TEST(Jwt, RefusesExpiredForgedAndMalformedTokens) {
  auto token = sign_jwt({{"sub", "u1"}, {"exp", 2000}}, SECRET);
  // The token is already expired at the very second of exp: 1000 passes in the test above, 2000
  // does not.
  EXPECT_FALSE(verify_jwt(token, SECRET, 2000)) << "expired";
  EXPECT_FALSE(verify_jwt(token, std::string(32, 'x'), 1000)) << "other secret";
  auto parts = split(token, '.');
  // New claims under the old signature, which was made over the original header and claims.
  auto forged_claims = parts[0] + "." + base64url_encode(R"({"sub":"admin","exp":9999})") + "." + parts[2];
  EXPECT_FALSE(verify_jwt(forged_claims, SECRET, 1000));
  // A header that asks for no signature, with the signature left empty, must not switch the check
  // off.
  auto none_alg = base64url_encode(R"({"alg":"none"})") + "." + parts[1] + ".";
  EXPECT_FALSE(verify_jwt(none_alg, SECRET, 1000));
  for (const char* bad : {"", "a.b", "a.b.c.d", "!!.??.**"}) EXPECT_FALSE(verify_jwt(bad, SECRET, 1000)) << bad;
  EXPECT_FALSE(verify_jwt(sign_jwt({{"sub", "u1"}}, SECRET), SECRET, 1000)) << "no exp";
}

TEST(RefreshToken, CarriesSessionAndGenerationUnderAMac) {
  auto token = make_refresh_token("sess-1", 4, SECRET);
  auto claim = read_refresh_token(token, SECRET);
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->session_id, "sess-1");
  EXPECT_EQ(claim->generation, 4);
  auto parts = split(token, '.');
  // The generation is the readable middle part; changing 4 to 5 must break the MAC.
  EXPECT_FALSE(read_refresh_token(parts[0] + ".5." + parts[2], SECRET)) << "bumped generation";
  EXPECT_FALSE(read_refresh_token(token, std::string(32, 'x')));
  EXPECT_FALSE(read_refresh_token("garbage", SECRET));
}

TEST(Secret, IsCreatedOnceOwnerOnly) {
  // sodium_init returns 1 when the library was already initialised, so only a negative result is a
  // failure.
  ASSERT_GE(sodium_init(), 0);
  auto dir = std::filesystem::temp_directory_path() / ("tb-secret-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto path = (dir / "signing-secret").string();
  auto first = load_or_create_secret(path);
  EXPECT_EQ(first.size(), 32u);
  // The second call must read the stored file, as a new secret would invalidate the tokens already
  // signed.
  EXPECT_EQ(load_or_create_secret(path), first);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tb
