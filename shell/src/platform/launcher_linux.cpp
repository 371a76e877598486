/*
 * Starts an installer as a separate process and can end the current one at once. The parameter
 * string is first cut into arguments, because the spawn call takes an array rather than one
 * command line. Launching does not wait for the new program to finish.
 */
#include "platform/launcher.h"

#include <spawn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace tessarine {
namespace {

// Splits parameters the way the installers' command lines are written: spaces separate,
// double quotes group.
std::vector<std::string> splitParameters(const std::string& parameters) {
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false, started = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone starts an argument, so "" yields an empty one instead of vanishing.
      started = true;
    } else if (c == ' ' && !quoted) {
      if (started) arguments.push_back(current);
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  if (started) arguments.push_back(current);
  return arguments;
}

class PosixLauncher final : public Launcher {
 public:
  std::optional<std::string> launch(const LaunchRequest& request) override {
    std::vector<std::string> arguments = splitParameters(request.parameters);
    // These pointers borrow from `request` and `arguments`, so neither may change before the spawn
    // call returns.
    std::vector<char*> argv{const_cast<char*>(request.file.c_str())};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // The error number is the return value here, not errno.
    int error = posix_spawnp(&child, request.file.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) return std::string("the installer did not start: ") + std::strerror(error);
    return std::nullopt;
  }

  // Skips destructors and atexit handlers.
  void exitProcess(int status) override { std::_Exit(status); }
};

}  // namespace

Launcher& systemLauncher() {
  static PosixLauncher launcher;
  return launcher;
}

}  // namespace tessarine
