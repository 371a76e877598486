#pragma once
// What pages may ask of the shell: one capability, for window `main` and the local origin only.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tessarine {

struct PermissionSet {
  std::string windowLabel;                        // the one window the capability applies to
  std::unordered_set<std::string> allowedCommands;  // "plugin:" + plugin + "|" + command
};

// The grant of `core:default` resolved to its commands, for window `main`; the updater's are absent.
PermissionSet defaultPermissions();

// One page-to-shell call as the shell sees it when it arrives.
struct BridgeCall {
  std::string_view key;          // the key the page sent
  std::string_view windowLabel;  // window whose web view received it
  std::string_view pageUrl;      // address of the document that sent it
  bool mainFrame = false;        // sent by the top document, not by a frame inside it
  std::string_view command;      // "plugin:" + plugin + "|" + command
};

// Why a call is refused, or nothing when it is allowed.
std::optional<std::string> refusalOf(const PermissionSet& permissions, std::string_view processKey,
                                     const BridgeCall& call);

}  // namespace tessarine
