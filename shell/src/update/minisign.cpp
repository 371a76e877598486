/*
 * Reads minisign public keys and checks minisign signatures with libsodium. Keys and signatures
 * arrive as Base64 of a whole file, whose lines hold further Base64, so decoding happens twice.
 * Verification checks the layout, the algorithm and the key id, then the signature over the data,
 * and last the one over the trusted comment. Only when both signatures hold is the comment
 * returned.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace tessarine {
namespace {

constexpr std::string_view TRUSTED_COMMENT_PREFIX = "trusted comment: ";

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
  // Room for three bytes per four characters, plus three for an incomplete last group; 10
  // characters get 9 bytes.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // Whitespace is skipped. With no end pointer passed, characters left over after the Base64 make
  // the call fail.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), " \r\n\t", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The lines are views into the given text. A final newline adds no empty line, and a carriage
// return before a newline is dropped.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    result.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return result;
}

}  // namespace

Result<MinisignPublicKey> parseMinisignPublicKey(std::string_view encoded) {
  // Calling this again is harmless: it returns 1 when the library is already initialised.
  if (sodium_init() < 0) return Failure{"the signature library did not start"};
  auto file = fromBase64(encoded);
  if (!file) return Failure{"the public key is not Base64"};
  auto fileLines = lines({reinterpret_cast<const char*>(file->data()), file->size()});
  if (fileLines.size() < 2) return Failure{"the public key file has no key line"};
  auto key = fromBase64(fileLines[1]);
  // 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the key, which gives the offsets 2
  // and 10 below.
  if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') return Failure{"malformed public key"};
  MinisignPublicKey publicKey;
  std::memcpy(publicKey.keyId.data(), key->data() + 2, 8);
  std::memcpy(publicKey.key.data(), key->data() + 10, 32);
  return publicKey;
}

Result<std::string> verifyMinisign(std::span<const unsigned char> data, std::string_view encodedSignature,
                                      const MinisignPublicKey& publicKey) {
  if (sodium_init() < 0) return Failure{"the signature library did not start"};
  auto file = fromBase64(encodedSignature);
  if (!file) return Failure{"the signature is not Base64"};
  auto fileLines = lines({reinterpret_cast<const char*>(file->data()), file->size()});
  if (fileLines.size() < 4 || !fileLines[2].starts_with(TRUSTED_COMMENT_PREFIX)) {
    return Failure{"malformed signature file"};
  }
  auto signature = fromBase64(fileLines[1]);
  auto globalSignature = fromBase64(fileLines[3]);
  // 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the signature itself.
  if (!signature || signature->size() != 74 || !globalSignature || globalSignature->size() != 64) {
    return Failure{"malformed signature"};
  }
  const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  const bool legacy = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!prehashed && !legacy) return Failure{"unknown signature algorithm"};
  // A mismatched id gives a clearer message than a failed check; the signature check below is what
  // proves the key.
  if (std::memcmp(signature->data() + 2, publicKey.keyId.data(), 8) != 0) {
    return Failure{"the signature was made with another key"};
  }
  const unsigned char* detached = signature->data() + 10;

  // Declared outside the branch because `message` may point into it until the check is done.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  std::span<const unsigned char> message = data;
  // "ED" signs the 64-byte BLAKE2b hash of the data, "Ed" the data itself.
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    message = digest;
  }
  if (crypto_sign_verify_detached(detached, message.data(), message.size(), publicKey.key.data()) != 0) {
    return Failure{"the signature does not match the download"};
  }
  // The trusted comment is covered by its own signature, so it cannot be edited unnoticed.
  std::string_view comment = fileLines[2].substr(TRUSTED_COMMENT_PREFIX.size());
  // The second signature covers the 64 bytes of the first followed by the comment without its
  // prefix, which ties the comment to this signature.
  std::vector<unsigned char> signedComment(detached, detached + 64);
  signedComment.insert(signedComment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(globalSignature->data(), signedComment.data(), signedComment.size(),
                                  publicKey.key.data()) != 0) {
    return Failure{"the trusted comment was altered"};
  }
  // Copied, since the view points into the decoded file, which is freed on return.
  return std::string(comment);
}

}  // namespace tessarine
