#pragma once
#include <string>
#include <string_view>

namespace tb {

// Whole-buffer encoders for files prepared once, so their slowest, smallest settings are affordable.
std::string brotli_compress(std::string_view bytes);
std::string gzip_compress(std::string_view bytes);

}  // namespace tb
