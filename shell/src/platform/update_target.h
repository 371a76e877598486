#pragma once
#include <filesystem>
#include <optional>

#include "update/update_check.h"

namespace tessarine {

// The running copy's system, architecture and installer kind, as release manifests name them.
UpdateTarget currentUpdateTarget();

// How a release takes the running copy's place on this system.
InstallMethod currentInstallMethod();

// The running program's file, links resolved; nothing when the system does not say.
std::optional<std::filesystem::path> runningExecutable();

}  // namespace tessarine
