#pragma once
// The release version that a signature vouches for. A manifest alone could point a newer version
// number at an older, still validly signed installer; the signed trusted comment cannot be
// changed without the key, so the version is read from there.
#include <optional>
#include <string_view>

#include "context/semver.h"

namespace tessarine {

// From the trusted comment's tab-separated fields: "version:" followed by the version, and the
// signed file's name after "file:", whose "_"-separated parts (product, version, architecture, as
// the release tooling names installers) hold it. Nothing when no version is named, or when two
// named versions differ.
std::optional<SemVer> signedReleaseVersion(std::string_view trustedComment);

}  // namespace tessarine
