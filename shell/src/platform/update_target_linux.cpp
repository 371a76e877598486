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

// No installer here: the program is one file, which the release's own replaces.
InstallMethod currentInstallMethod() { return InstallMethod::ReplaceExecutable; }

std::optional<std::filesystem::path> runningExecutable() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable;
}

}  // namespace tessarine
