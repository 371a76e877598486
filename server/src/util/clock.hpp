#pragma once
#include <cstdint>
#include <string>

namespace tb {

// One fixed UTC format with milliseconds, so that text order is time order.
std::string iso_now();
std::string iso_from_ms(int64_t ms);
int64_t now_ms();
int64_t now_seconds();

}  // namespace tb
