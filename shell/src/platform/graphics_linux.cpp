/*
 * Looks for a render node among the device entries; a folder that cannot be opened gives an empty
 * loop, and so false.
 */
#include "platform/graphics.h"

#include <filesystem>
#include <string_view>

namespace tessarine {
namespace {

constexpr const char* DRI_FOLDER = "/dev/dri";
constexpr std::string_view RENDER_NODE_PREFIX = "renderD";

}  // namespace

bool hasHardwareRenderer() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(DRI_FOLDER, error)) {
    if (entry.path().filename().string().starts_with(RENDER_NODE_PREFIX)) return true;
  }
  return false;
}

}  // namespace tessarine
