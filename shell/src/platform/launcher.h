#pragma once
// Starting a downloaded installer, and ending this process so that it can replace the program.
#include <optional>
#include <string>

namespace tessarine {

struct LaunchRequest {
  std::string verb;        // "open"
  std::string file;        // the program to start
  std::string parameters;  // one string, arguments separated by spaces, quoted where needed
  int showMode;            // 5: shown
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Why the program did not start, or nothing when it did.
  virtual std::optional<std::string> launch(const LaunchRequest& request) = 0;
  virtual void exitProcess(int status) = 0;
};

Launcher& systemLauncher();

}  // namespace tessarine
