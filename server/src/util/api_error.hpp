#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tb {

// The one error type of the server. Each API family renders it in the client's own error shape
// (http/router.cpp); `code` is the machine code the client branches on.
struct ApiError : std::runtime_error {
  int status;
  std::string code;
  std::string details;
  std::string hint;
  int64_t retry_after_seconds = 0;  // sent as Retry-After when set
  ApiError(int status_, std::string code_, const std::string& message, std::string details_ = {},
           std::string hint_ = {})
      : std::runtime_error(message),
        status(status_),
        code(std::move(code_)),
        details(std::move(details_)),
        hint(std::move(hint_)) {}
};

}  // namespace tb
