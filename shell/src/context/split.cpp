/*
 * Cuts a text into views of the caller's characters, which must outlive the pieces; empty text
 * gives one empty piece.
 */
#include "context/split.h"

namespace tessarine {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace tessarine
