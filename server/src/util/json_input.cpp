#include "util/json_input.hpp"

namespace tb {

namespace {
// Counts brackets outside strings: cheap, and any text it lets through is at most this deep as JSON.
bool depth_ok(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > JSON_DEPTH_MAX) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}
}  // namespace

std::optional<nlohmann::json> parse_json_input(std::string_view text) {
  if (!depth_ok(text)) return std::nullopt;
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

bool json_input_ok(std::string_view text) { return depth_ok(text) && nlohmann::json::accept(text); }

}  // namespace tb
