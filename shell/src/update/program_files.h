#pragma once
// The files an update writes: an installer to start, or the executable that takes the program's
// place.
#include <filesystem>
#include <string_view>
#include <variant>

#include "update/failure.h"

namespace tessarine {

// A new file in `folder`, its name ending in `ending`, holding `bytes` and executable by its owner.
Result<std::filesystem::path> writeTemporary(const std::filesystem::path& folder, std::string_view ending,
                                             std::string_view bytes);

// Puts `image` in place of the program file `executable`, keeping its permissions. The image is
// written beside it under a temporary name and brought to the disk before a rename swaps it in, so
// that the program's name always leads to a whole program, the old or the new one, even after a
// crash. A running process keeps the old file open; the new one starts at the next launch. On
// failure nothing in the folder has changed.
Result<std::monostate> replaceExecutable(const std::filesystem::path& executable, std::string_view image);

}  // namespace tessarine
