#pragma once
// The native application: window `main`, its web view on the embedded page, and the event loop.
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "context/context.h"

namespace tessarine {

// What the setup hook and the tasks it starts may hold on to; cheap to clone.
struct AppHandle {
  std::shared_ptr<const ApplicationContext> context;
};

using SetupHook = void (*)(AppHandle);

struct ShellBuilder {
  std::string bridgeKey;  // this process's page-to-shell key
  SetupHook setupHook = nullptr;
};

class Application {
 public:
  virtual ~Application() = default;
  // Hands the calling thread to the event loop until the window closes; the exit status.
  virtual int run() = 0;
};

// Creates window `main` and calls the setup hook once; the error's description when the shell
// cannot be built.
std::variant<std::unique_ptr<Application>, std::string> buildApplication(ShellBuilder builder,
                                                                         ApplicationContext context);

}  // namespace tessarine
