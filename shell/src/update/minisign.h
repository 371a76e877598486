#pragma once
// Release signatures in the minisign format, checked with the release public key.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "update/failure.h"

namespace tessarine {

struct MinisignPublicKey {
  std::array<unsigned char, 8> keyId;
  std::array<unsigned char, 32> key;  // Ed25519
};

// `encoded`: Base64 of a public-key file (a comment line, then the key line).
Result<MinisignPublicKey> parseMinisignPublicKey(std::string_view encoded);

// `encodedSignature`: Base64 of a signature file. Checks the signature of `data` (prehashed "ED"
// or legacy "Ed"), the key id, and the global signature over the signature and trusted comment;
// the trusted comment, now known to come from the key's holder.
Result<std::string> verifyMinisign(std::span<const unsigned char> data, std::string_view encodedSignature,
                                      const MinisignPublicKey& publicKey);

}  // namespace tessarine
