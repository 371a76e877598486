#pragma once
// A release-signing key made in the test, writing minisign files as the release tooling does.
#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

namespace tessarine::testing_support {

inline std::string toBase64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

class ReleaseSigner {
 public:
  ReleaseSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    randombytes_buf(keyId_.data(), keyId_.size());
  }

  // Base64 of the public-key file, the form of the `pubkey` setting.
  std::string pubkeySetting() const {
    std::string key = "Ed" + bytes(keyId_) + bytes(publicKey_);
    return toBase64("untrusted comment: minisign public key\n" + toBase64(key) + "\n");
  }

  // Base64 of the signature file, the form of a manifest's `signature`. `prehashed` chooses "ED"
  // over the legacy "Ed"; `shownComment` replaces the trusted comment after signing.
  std::string sign(std::string_view data, bool prehashed = true, std::string_view trustedComment = "timestamp:1",
                   std::string_view shownComment = {}) const {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    std::string_view message = data;
    if (prehashed) {
      crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      message = {reinterpret_cast<const char*>(digest.data()), digest.size()};
    }
    std::array<unsigned char, 64> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secretKey_.data());
    std::string signedComment = bytes(signature) + std::string(trustedComment);
    std::array<unsigned char, 64> global{};
    crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(signedComment.data()),
                         signedComment.size(), secretKey_.data());
    std::string line = std::string(prehashed ? "ED" : "Ed") + bytes(keyId_) + bytes(signature);
    std::string comment(shownComment.empty() ? trustedComment : shownComment);
    return toBase64("untrusted comment: signature from the release key\n" + toBase64(line) +
                    "\ntrusted comment: " + comment + "\n" + toBase64(bytes(global)) + "\n");
  }

 private:
  template <std::size_t N>
  static std::string bytes(const std::array<unsigned char, N>& data) {
    return {reinterpret_cast<const char*>(data.data()), N};
  }

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
  std::array<unsigned char, 8> keyId_{};
};

}  // namespace tessarine::testing_support
