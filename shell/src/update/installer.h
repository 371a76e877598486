#pragma once
// Which installer a verified download holds, and how it is started.
#include <optional>
#include <string>
#include <string_view>

#include "update/failure.h"

namespace tessarine {

enum class InstallerKind { Nsis, Msi };

struct Installer {
  InstallerKind kind;
  std::string bytes;
};

// By the first bytes: a zip archive gives its first ".exe" or ".msi" entry, "MZ" is an NSIS
// installer, a compound file is an MSI package.
Result<Installer> recognizeInstaller(std::string downloaded);

// The ending of the temporary file the installer is written to.
std::string_view installerFileEnding(InstallerKind kind);

struct InstallerCommand {
  std::string program;
  std::string parameters;  // joined by spaces
};

// The passive, non-relaunching install. `systemRoot` is the SYSTEMROOT folder when it is set.
InstallerCommand installerCommand(InstallerKind kind, const std::string& installerPath,
                                  const std::optional<std::string>& systemRoot);

}  // namespace tessarine
