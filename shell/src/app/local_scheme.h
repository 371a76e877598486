#pragma once
#include <webkit2/webkit2.h>

namespace tessarine {

// Serves the embedded files on the local origin of `context`'s web views.
void registerLocalScheme(WebKitWebContext* context);

}  // namespace tessarine
