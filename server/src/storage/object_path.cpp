#include "storage/object_path.hpp"

#include <cctype>

#include "util/text.hpp"

namespace tb {

namespace {
// What a file system takes for one name, and a bound on the whole key as hosted buckets have.
constexpr size_t SEGMENT_MAX = 255;
constexpr size_t KEY_MAX = 1024;

bool key_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '_' || c == '.' || c == '-';
}
}  // namespace

std::optional<ObjectPath> parse_object_path(const std::string& decoded_path) {
  auto slash = decoded_path.find('/');
  if (slash == std::string::npos || slash == 0 || slash > SEGMENT_MAX) return std::nullopt;
  ObjectPath p{decoded_path.substr(0, slash), decoded_path.substr(slash + 1)};
  for (char c : p.campaign)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return std::nullopt;
  if (p.key.empty() || p.key.size() > KEY_MAX) return std::nullopt;
  for (const auto& segment : split(p.key, '/')) {
    if (segment.empty() || segment == "." || segment == ".." || segment.size() > SEGMENT_MAX) return std::nullopt;
    for (char c : segment)
      if (!key_char(c)) return std::nullopt;
    if (segment.find("..") != std::string::npos) return std::nullopt;
  }
  return p;
}

}  // namespace tb
