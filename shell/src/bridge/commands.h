#pragma once
// The granted commands that mean something in this shell; the rest of the grant is refused here.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

#include "context/context.h"

namespace tessarine {

// What the commands may read or toggle on window `main` and its web view.
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual std::string title() const = 0;
  virtual bool isMaximized() const = 0;
  virtual bool isMinimized() const = 0;
  virtual bool isFullscreen() const = 0;
  virtual bool isFocused() const = 0;
  virtual bool isVisible() const = 0;
  virtual bool isDecorated() const = 0;
  virtual bool isResizable() const = 0;
  virtual double scaleFactor() const = 0;
  virtual nlohmann::json innerSize() const = 0;  // {width, height} in physical pixels
  virtual nlohmann::json outerSize() const = 0;
  virtual nlohmann::json outerPosition() const = 0;  // {x, y}
  virtual void toggleMaximize() = 0;
  virtual void toggleDevtools() = 0;
};

struct CommandError {
  std::string message;
};

// Runs an allowed command; the caller has already checked the grant.
std::variant<nlohmann::json, CommandError> runCommand(std::string_view command, const AppIdentity& identity,
                                                      ShellWindow& window);

}  // namespace tessarine
