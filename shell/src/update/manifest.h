#pragma once
// The release manifest that an update endpoint returns.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/semver.h"
#include "update/failure.h"

namespace tessarine {

struct PlatformRelease {
  std::string url;
  std::string signature;  // Base64 of a minisign signature file
};

struct ReleaseManifest {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;
  std::map<std::string, PlatformRelease, std::less<>> platforms;  // keyed by target
  std::optional<PlatformRelease> singlePlatform;                  // the form without `platforms`
};

// What the running copy is, for choosing its download.
struct UpdateTarget {
  std::string os;
  std::string arch;
  std::optional<std::string> installerKind;  // how the running copy was installed, when known
};

Result<ReleaseManifest> parseReleaseManifest(std::string_view body);

// The download for this target: "os-arch-kind" when the kind is known, then "os-arch"; the
// single-platform form, a Windows release, when the manifest has no `platforms`.
std::optional<PlatformRelease> releaseFor(const ReleaseManifest& manifest, const UpdateTarget& target);

}  // namespace tessarine
