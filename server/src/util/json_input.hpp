#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace tb {

// JSON from the network: parsing, printing and freeing a value recurse once per level, so a value
// nested deeper than this is refused before it is parsed.
constexpr int JSON_DEPTH_MAX = 64;

// The parsed value; nullopt when the text is not JSON or nests deeper than JSON_DEPTH_MAX.
std::optional<nlohmann::json> parse_json_input(std::string_view text);
// The same check without building the value.
bool json_input_ok(std::string_view text);

}  // namespace tb
