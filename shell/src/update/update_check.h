#pragma once
// One update check: endpoints, manifest, download, signature, installer.
#include <filesystem>
#include <optional>
#include <string>

#include "context/context.h"
#include "platform/launcher.h"
#include "update/failure.h"
#include "update/http_client.h"
#include "update/manifest.h"

namespace tessarine {

// What the check reaches outside itself; the tests hand in their own.
struct UpdateEnvironment {
  HttpClient& http;
  Launcher& launcher;
  UpdateTarget target;
  std::filesystem::path tempDir;
  std::optional<std::string> systemRoot;
};

enum class UpdateStep { UpToDate, Installing };

// Installing: the installer was started and the launcher asked to end the process.
Result<UpdateStep> runUpdateCheck(const UpdaterSettings& settings, const SemVer& currentVersion,
                                  UpdateEnvironment& environment);

// Endpoint addresses may name the running copy; the placeholders, plain or URL-encoded, are
// replaced before the request.
std::string expandEndpoint(std::string url, const SemVer& currentVersion, const UpdateTarget& target);

}  // namespace tessarine
