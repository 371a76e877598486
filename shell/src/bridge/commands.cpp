/*
 * Runs a bridge command by looking up its full name in a table of small handlers. A handler
 * answers with a constant, a field of the identity or a call on the window. The result is either
 * JSON or a CommandError, so the caller must check which one it holds.
 */
#include "bridge/commands.h"

#include <functional>
#include <map>

namespace tessarine {

std::variant<nlohmann::json, CommandError> runCommand(std::string_view command, const AppIdentity& identity,
                                                      ShellWindow& window) {
  using Handler = std::function<nlohmann::json()>;
  // The table is built anew on each call because its handlers capture this call's identity and
  // window by reference; it must not be made static as it stands. Building it runs no handler, so
  // the window is touched only by the command asked for. Some names share a source: is_maximizable
  // answers from isResizable(), and webview_size from innerSize().
  const std::map<std::string_view, Handler> handlers = {
      {"plugin:app|name", [&] { return nlohmann::json(identity.productName); }},
      {"plugin:app|version", [&] { return nlohmann::json(identity.version); }},
      {"plugin:app|identifier", [&] { return nlohmann::json(identity.identifier); }},
      {"plugin:app|supports_multiple_windows", [] { return nlohmann::json(false); }},
      {"plugin:window|title", [&] { return nlohmann::json(window.title()); }},
      {"plugin:window|is_maximized", [&] { return nlohmann::json(window.isMaximized()); }},
      {"plugin:window|is_minimized", [&] { return nlohmann::json(window.isMinimized()); }},
      {"plugin:window|is_fullscreen", [&] { return nlohmann::json(window.isFullscreen()); }},
      {"plugin:window|is_focused", [&] { return nlohmann::json(window.isFocused()); }},
      {"plugin:window|is_visible", [&] { return nlohmann::json(window.isVisible()); }},
      {"plugin:window|is_decorated", [&] { return nlohmann::json(window.isDecorated()); }},
      {"plugin:window|is_resizable", [&] { return nlohmann::json(window.isResizable()); }},
      {"plugin:window|is_maximizable", [&] { return nlohmann::json(window.isResizable()); }},
      {"plugin:window|is_minimizable", [] { return nlohmann::json(true); }},
      {"plugin:window|is_closable", [] { return nlohmann::json(true); }},
      {"plugin:window|is_enabled", [] { return nlohmann::json(true); }},
      {"plugin:window|is_always_on_top", [] { return nlohmann::json(false); }},
      {"plugin:window|scale_factor", [&] { return nlohmann::json(window.scaleFactor()); }},
      {"plugin:window|inner_size", [&] { return window.innerSize(); }},
      {"plugin:window|outer_size", [&] { return window.outerSize(); }},
      {"plugin:window|outer_position", [&] { return window.outerPosition(); }},
      {"plugin:webview|webview_size", [&] { return window.innerSize(); }},
      {"plugin:window|internal_toggle_maximize", [&] { window.toggleMaximize(); return nlohmann::json(nullptr); }},
      {"plugin:webview|internal_toggle_devtools", [&] { window.toggleDevtools(); return nlohmann::json(nullptr); }},
  };
  auto handler = handlers.find(command);
  // A command can be granted and still have no handler: "plugin:window|theme" is in the default
  // permissions but ends here.
  if (handler == handlers.end()) return CommandError{std::string(command) + " is not available in this shell"};
  // The toggles answer JSON null, which counts as success and is distinct from a CommandError.
  return handler->second();
}

}  // namespace tessarine
