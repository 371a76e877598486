/*
 * Rewrites a file answer in place to the one byte range a request asks for. Checks run from the
 * cheapest to the size-dependent: an early return leaves the full 200 answer standing, and only a
 * well-formed range can end in 206 or 416. No file bytes are read here, only offset and length
 * change.
 */
#include "messages/ranges.hpp"

#include <charconv>
#include <optional>

#include "util/text.hpp"

namespace tb {

namespace {
std::optional<uint64_t> number(std::string_view text) {
  uint64_t n = 0;
  // Nineteen digits always fit in 64 bits, so the parse cannot overflow.
  if (text.empty() || text.size() > 19) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Parsing stops at the first non-digit, so "12x" is rejected here.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

void unsatisfiable(Response& response, uint64_t size) {
  response.status = 416;
  response.file.reset();
  response.offset = response.length = 0;
  response.body.clear();
  response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
}
}  // namespace

void apply_range(const Request& request, Response& response, const std::string& etag) {
  if (response.status != 200 || !response.file) return;
  response.headers.emplace_back("Accept-Ranges", "bytes");
  std::string range = request.header("range");
  if (request.method != "GET" || range.empty()) return;
  std::string if_range = request.header("if-range");
  if (!if_range.empty() && (etag.empty() || if_range != etag)) return;
  const std::string_view UNIT = "bytes=";
  if (!starts_with(to_lower(range), UNIT) || range.find(',') != std::string::npos) return;
  std::string_view spec = std::string_view(range).substr(UNIT.size());
  while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
  while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return;
  uint64_t size = response.length;
  uint64_t first = 0, last = 0;
  if (dash == 0) {
    auto suffix = number(spec.substr(1));
    if (!suffix) return;
    if (*suffix == 0 || size == 0) return unsatisfiable(response, size);
    // For 2000 bytes, "-500" gives 1500-1999; a suffix of 2000 or more starts at 0.
    first = *suffix >= size ? 0 : size - *suffix;
    last = size - 1;
  } else {
    auto from = number(spec.substr(0, dash));
    if (!from) return;
    // An open end, as in "500-", becomes the largest value and is cut to the last byte below.
    std::optional<uint64_t> to = dash + 1 == spec.size() ? std::optional<uint64_t>(UINT64_MAX) : number(spec.substr(dash + 1));
    if (!to || *to < *from) return;
    // Also catches an empty file, so `size - 1` below cannot wrap.
    if (*from >= size) return unsatisfiable(response, size);
    first = *from;
    last = std::min(*to, size - 1);
  }
  response.status = 206;
  response.offset += first;
  response.length = last - first + 1;
  response.headers.emplace_back("Content-Range",
                                "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
}

}  // namespace tb
