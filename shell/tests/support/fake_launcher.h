#pragma once
// A launcher that starts nothing and ends nothing: it records what the update asked of it.
#include <optional>
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace tessarine::testing_support {

class FakeLauncher final : public Launcher {
 public:
  std::optional<std::string> launch(const LaunchRequest& request) override {
    launched.push_back(request);
    return refusal;
  }
  void exitProcess(int status) override { exitStatus = status; }

  std::vector<LaunchRequest> launched;
  std::optional<std::string> refusal;
  std::optional<int> exitStatus;
};

}  // namespace tessarine::testing_support
