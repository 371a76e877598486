#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tb {

// One fixed UTC format with milliseconds, so that text order is time order.
std::string iso_now();
std::string iso_from_ms(int64_t ms);
int64_t now_ms();
// An ISO-8601 date and time (`2026-12-17T03:24:02.123Z`, other offsets, fewer or more fraction digits,
// a space for the T, no zone meaning UTC) in the fixed format; nullopt when it is not one.
std::optional<std::string> normalize_iso(const std::string& text);
// Whether the text has the form of one, whatever its fields say (2026-02-30T25:00:00Z has).
bool has_iso_form(const std::string& text);
int64_t now_seconds();

}  // namespace tb
