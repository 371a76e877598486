#pragma once
// The local origin on which the shell serves its embedded page; the front end uses the same values.
#include <string_view>

namespace tessarine {

inline constexpr std::string_view SHELL_SCHEME = "tessarine";
inline constexpr std::string_view SHELL_HOST = "app";
inline constexpr std::string_view SHELL_ORIGIN = "tessarine://app";
// Global object that marks the shell's own page; the page tests for its presence.
inline constexpr std::string_view SHELL_GLOBAL = "__TESSARINE_SHELL__";

}  // namespace tessarine
