#pragma once
// Splitting a text on one separator, as version strings and signed comments are laid out.
#include <string_view>
#include <vector>

namespace tessarine {

// Every piece between separators, empty ones included: "a..b" gives three pieces.
std::vector<std::string_view> split(std::string_view text, char separator);

}  // namespace tessarine
