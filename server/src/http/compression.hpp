#pragma once
#include <string>
#include <string_view>

namespace tb {

// Whole-buffer encoders for files prepared once, so settings far slower than a per-request encoder could use
// are affordable.
std::string brotli_compress(std::string_view bytes);
std::string gzip_compress(std::string_view bytes);

}  // namespace tb
