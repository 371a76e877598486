#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

// Percent-decoding; form encoding also turns '+' into a space.
std::string url_decode(std::string_view in, bool plus_is_space);
std::string url_encode(std::string_view in);
// Query string into ordered (name, value) pairs, both decoded.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);
std::vector<std::string> split(std::string_view text, char sep);
std::string to_lower(std::string_view text);
bool starts_with(std::string_view text, std::string_view prefix);
// Text as it may be shown: each byte that is not part of a well-formed UTF-8 sequence becomes U+FFFD.
std::string valid_utf8(std::string_view text);
bool is_valid_utf8(std::string_view text);
std::string base64url_encode(std::string_view bytes);
// Empty optional-like result: returns false on malformed input.
bool base64url_decode(std::string_view text, std::string& out);
std::string base64_encode(std::string_view bytes);
bool base64_decode(std::string_view text, std::string& out);
// Gives `s` room for exactly `capacity` bytes when it has less (std::string's own growth may round up to
// twice its capacity, more than a counted buffer may take).
void reserve_exactly(std::string& s, size_t capacity);

}  // namespace tb
