#pragma once
// The release archive of a system where the update replaces the program file itself.
#include <string>
#include <string_view>

#include "update/failure.h"

namespace tessarine {

// The file name of the program inside a release archive.
inline constexpr std::string_view RELEASE_EXECUTABLE_NAME = "tessarine-box";

// The archive's entry of that name, at its top or in a folder, as a zip archive holds it. It must
// be an executable for `arch` ("x86_64", "aarch64"): a release packed for another machine would
// leave a program that no longer starts, and so could never update itself again.
Result<std::string> executableFromArchive(std::string_view archive, std::string_view arch);

}  // namespace tessarine
