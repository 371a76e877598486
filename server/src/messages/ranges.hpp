#pragma once
#include <string>

#include "messages/message.hpp"

namespace tb {

// Narrows a whole-file 200 answer to a GET's `Range`: one satisfiable range gives 206 with `Content-Range`,
// an unsatisfiable one 416; several ranges, a malformed header or an `If-Range` that no longer matches
// `etag` keep the whole file. Looping audio and video seek with these.
void apply_range(const Request& request, Response& response, const std::string& etag);

}  // namespace tb
