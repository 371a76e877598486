#pragma once
// Everything the shell needs before it creates anything, fixed when the program is built.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/embedded_files.h"
#include "bridge/permissions.h"
#include "context/semver.h"

namespace tessarine {

struct AppIdentity {
  std::string productName;
  std::string version;
  SemVer parsedVersion;
  std::string identifier;
  std::string packageDescription;
  std::string packageShortName;
};

struct Rgba {
  std::uint8_t red, green, blue, alpha;
};

struct WindowConfig {
  std::string label;
  std::string url;  // relative to the local origin
  std::string title;
  int width, height;  // the restored size, in logical pixels
  int minWidth, minHeight;
  bool centred;
  bool maximized;
  bool fileDropHandledByShell;  // off: dropped files reach the page's own handlers
  Rgba background;              // painted before the page's first frame
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // tried in order
  std::string pubkey;                  // Base64 of a minisign public-key file
  std::string installMode;
};

struct ApplicationContext {
  AppIdentity identity;
  WindowConfig window;
  UpdaterSettings updater;
  std::span<const EmbeddedFile> assets;
  PermissionSet permissions;
};

// Builds the context; throws when a built-in setting is malformed (a fatal start-up error).
ApplicationContext generatedContext(std::span<const EmbeddedFile> assets);

}  // namespace tessarine
