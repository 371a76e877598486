#pragma once
// Internet date-time values (RFC 3339), such as "2025-11-02T18:30:00Z".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/failure.h"

namespace tessarine {

// Seconds since 1970-01-01T00:00:00Z (fractions dropped), or the parser's message.
Result<std::int64_t> parseRfc3339(std::string_view text);

}  // namespace tessarine
