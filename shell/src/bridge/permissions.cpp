/*
 * Decides whether a call from the page may run. defaultPermissions builds the set of allowed
 * command names for window main, and refusalOf holds a call against such a set. The checks run in
 * a fixed order: key, window, frame, origin, command; the first that fails gives the reason. With
 * the key checked first, a call without it gets the same answer whatever else it carries.
 */
#include "bridge/permissions.h"

#include <sodium.h>

#include <vector>

#include "assets/embedded_files.h"

namespace tessarine {
namespace {

// The views refer to string literals, which live as long as the process.
struct CommandGroup {
  std::string_view plugin;
  std::vector<std::string_view> commands;
};

// The nine default sets of `core`, as commands. Only reads and page-owned objects; nothing that
// moves, resizes, closes or creates a window, and no updater command.
const CommandGroup CORE_DEFAULT_COMMANDS[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
      "version", "framework_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
      "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
      "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
      "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
      "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
      "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
      "is_minimizable", "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position",
      "outer_size", "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

}  // namespace

// Joins each group's plugin and command into the full name a call carries: "app" and "name" become
// "plugin:app|name", the spelling runCommand looks up.
PermissionSet defaultPermissions() {
  PermissionSet permissions{"main", {}};
  for (const auto& [plugin, commands] : CORE_DEFAULT_COMMANDS) {
    for (std::string_view command : commands) {
      permissions.allowedCommands.insert("plugin:" + std::string(plugin) + "|" + std::string(command));
    }
  }
  return permissions;
}

// A returned string is the reason for refusal; an empty result means the call may run. The sizes
// must be compared before the bytes, since sodium_memcmp reads processKey.size() bytes from both
// keys and would run past a shorter one.
std::optional<std::string> refusalOf(const PermissionSet& permissions, std::string_view processKey,
                                     const BridgeCall& call) {
  // Constant-time comparison: a page must not learn the key one character at a time.
  if (call.key.size() != processKey.size() ||
      sodium_memcmp(call.key.data(), processKey.data(), processKey.size()) != 0) {
    // A wrong length and wrong bytes give the same message, so the answer does not tell which it
    // was.
    return "the call does not carry this process's key";
  }
  if (call.windowLabel != permissions.windowLabel) return "no capability for window " + std::string(call.windowLabel);
  if (!call.mainFrame) return "calls from frames are not accepted";
  // Only the origin counts here: the path found is dropped, so an address that names no embedded
  // file still passes.
  if (!localPath(call.pageUrl)) return "no capability for this origin";
  // The whole name must match, plugin prefix included; there are no wildcards.
  if (!permissions.allowedCommands.contains(std::string(call.command))) {
    return std::string(call.command) + " not allowed";
  }
  return std::nullopt;
}

}  // namespace tessarine
