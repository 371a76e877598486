/*
 * Collects each version named in a signature's trusted comment and returns one only if they all
 * agree. Both kinds of field feed the same list, which is compared at the end.
 */
#include "update/signed_version.h"

#include <vector>

#include "context/split.h"

namespace tessarine {
namespace {

constexpr std::string_view VERSION_FIELD = "version:";
constexpr std::string_view FILE_FIELD = "file:";

void addVersionsOfFileName(std::string_view name, std::vector<SemVer>& found) {
  if (auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  for (std::string_view part : split(name, '_')) {
    // File name parts that do not parse are skipped, since product and architecture stand there
    // too. A malformed version field, by contrast, rejects the whole comment.
    if (auto version = parseSemVer(part)) found.push_back(*version);
  }
}

}  // namespace

std::optional<SemVer> signedReleaseVersion(std::string_view trustedComment) {
  std::vector<SemVer> found;
  for (std::string_view field : split(trustedComment, '\t')) {
    if (field.starts_with(VERSION_FIELD)) {
      auto version = parseSemVer(field.substr(VERSION_FIELD.size()));
      if (!version) return std::nullopt;
      found.push_back(*version);
    } else if (field.starts_with(FILE_FIELD)) {
      addVersionsOfFileName(field.substr(FILE_FIELD.size()), found);
    }
  }
  if (found.empty()) return std::nullopt;
  for (const SemVer& version : found) {
    // Build metadata is compared separately, so 1.2.3+4 and 1.2.3+5 count as different.
    if (version != found.front() || version.build != found.front().build) return std::nullopt;
  }
  return found.front();
}

}  // namespace tessarine
