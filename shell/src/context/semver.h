#pragma once
// Semantic versions (MAJOR.MINOR.PATCH with optional pre-release and build parts) and their order.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers; empty for a release
  std::string build;                    // kept, but plays no part in the order

  // Precedence order: build metadata is ignored, a pre-release sorts before its release.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

std::optional<SemVer> parseSemVer(std::string_view text);

}  // namespace tessarine
