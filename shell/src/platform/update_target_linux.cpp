#include "platform/update_target.h"

namespace tessarine {

UpdateTarget currentUpdateTarget() {
#if defined(__x86_64__)
  constexpr const char* ARCH = "x86_64";
#elif defined(__aarch64__)
  constexpr const char* ARCH = "aarch64";
#else
  constexpr const char* ARCH = "unknown";
#endif
  // A copy unpacked by hand reports no installer kind.
  return {"linux", ARCH, std::nullopt};
}

}  // namespace tessarine
