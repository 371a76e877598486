/*
 * Parses semantic versions strictly and ranks them by precedence. Parsing removes the build part,
 * then the pre-release part, and requires exactly three numbers in what remains. Comparison relies
 * on that strictness: numeric identifiers without leading zeros can be ranked by length and then
 * by text, with no conversion.
 */
#include "context/semver.h"

#include <algorithm>
#include <charconv>

#include "context/split.h"

namespace tessarine {
namespace {

bool isDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Refuses leading zeros ("01", though "0" passes) and a value too large for 64 bits, which
// from_chars reports as an error.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
  if (!isDigits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool isIdentifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::strong_ordering compareIdentifiers(const std::string& a, const std::string& b) {
  bool aNumeric = isDigits(a), bNumeric = isDigits(b);
  if (aNumeric && bNumeric) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros, so longer is larger
    // At equal length, character order is numeric order.
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below one with letters or hyphens: "9" comes before "a".
  if (aNumeric != bNumeric) return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  // Reached with equal numbers: both without a pre-release are equal, otherwise the one without
  // ranks higher.
  if (preRelease.empty() || other.preRelease.empty()) {
    if (preRelease.empty() == other.preRelease.empty()) return std::strong_ordering::equal;
    return preRelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  std::size_t common = std::min(preRelease.size(), other.preRelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto c = compareIdentifiers(preRelease[i], other.preRelease[i]); c != 0) return c;
  }
  // When all shared identifiers match, the longer list ranks higher: 1.0.0-a comes before
  // 1.0.0-a.1.
  return preRelease.size() <=> other.preRelease.size();
}

std::optional<SemVer> parseSemVer(std::string_view text) {
  SemVer version;
  // The build part goes first because it may hold hyphens: in "1.0.0+a-b" the hyphen starts no
  // pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    for (std::string_view part : split(build, '.')) {
      if (!isIdentifier(part)) return std::nullopt;
    }
    version.build = build;
    text = text.substr(0, plus);
  }
  // Only the first hyphen separates; later ones belong to identifiers, as in "1.0.0-x-y".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split(text.substr(dash + 1), '.')) {
      if (!isIdentifier(part) || (isDigits(part) && !parseNumber(part))) return std::nullopt;
      version.preRelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = parseNumber(core[0]), minor = parseNumber(core[1]), patch = parseNumber(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace tessarine
