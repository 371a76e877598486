#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "messages/message.hpp"

namespace tb {

// A file opened for serving, with what its validators are made from.
struct ServedFile {
  std::shared_ptr<const OpenFile> file;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  std::filesystem::path path;  // after resolution: inside the root
};

// Opens `relative` (already percent-decoded, '/'-separated) below `root`, or nullopt when it is not a regular
// file that resolves inside `root` once every ".", "..", repeated slash and symbolic link is followed.
std::optional<ServedFile> open_inside(const std::filesystem::path& root, const std::string& relative);

}  // namespace tb
