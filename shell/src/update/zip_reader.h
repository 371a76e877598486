#pragma once
// Just enough of the zip format to take one file out of a release archive.
#include <functional>
#include <string>
#include <string_view>

#include "update/failure.h"

namespace tessarine {

struct ZipEntry {
  std::string name;
  std::string bytes;
};

// The first entry, in the archive's directory order, whose name `wanted` accepts; stored and
// deflated entries are read.
Result<ZipEntry> extractFirstZipEntry(std::string_view archive, const std::function<bool(std::string_view)>& wanted);

}  // namespace tessarine
