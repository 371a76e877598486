#pragma once
// One update check: endpoints, manifest, download, signature, then the installer or the new
// program file.
#include <filesystem>
#include <optional>
#include <string>

#include "context/context.h"
#include "platform/launcher.h"
#include "update/failure.h"
#include "update/http_client.h"
#include "update/manifest.h"

namespace tessarine {

// How a verified release takes the running copy's place.
enum class InstallMethod {
  StartInstaller,     // the download is an installer, started before this process ends
  ReplaceExecutable,  // the download is an archive holding the new program, swapped in for the next launch
};

// What the check reaches outside itself; the tests hand in their own.
struct UpdateEnvironment {
  HttpClient& http;
  Launcher& launcher;
  UpdateTarget target;
  std::filesystem::path tempDir;
  std::optional<std::string> systemRoot;
  InstallMethod method = InstallMethod::StartInstaller;
  std::filesystem::path executable = {};  // the running program's file, which ReplaceExecutable replaces
};

enum class UpdateStep { UpToDate, Installing, Replaced };

// Installing: the installer was started and the launcher asked to end the process. Replaced: the
// program file holds the new release; this process goes on with the old one.
Result<UpdateStep> runUpdateCheck(const UpdaterSettings& settings, const SemVer& currentVersion,
                                  UpdateEnvironment& environment);

// Endpoint addresses may name the running copy; the placeholders, plain or URL-encoded, are
// replaced before the request.
std::string expandEndpoint(std::string url, const SemVer& currentVersion, const UpdateTarget& target);

}  // namespace tessarine
