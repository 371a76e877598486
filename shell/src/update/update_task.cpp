#include "update/update_task.h"

#include <cstdlib>
#include <thread>

#include "platform/update_target.h"
#include "update/update_check.h"

namespace tessarine {
namespace {

// Once per launch; every failure is dropped, and the running version simply goes on.
void checkForUpdate(AppHandle app) {
  const ApplicationContext& context = *app.context;
  CurlHttpClient http("tessarine-box-updater/" + context.identity.version);
  const char* systemRoot = std::getenv("SYSTEMROOT");
  std::error_code error;
  std::filesystem::path tempDir = std::filesystem::temp_directory_path(error);
  if (error) return;
  auto executable = runningExecutable();
  if (!executable) return;
  UpdateEnvironment environment{http,
                                systemLauncher(),
                                currentUpdateTarget(),
                                tempDir,
                                systemRoot ? std::optional<std::string>(systemRoot) : std::nullopt,
                                currentInstallMethod(),
                                *executable};
  (void)runUpdateCheck(context.updater, context.identity.parsedVersion, environment);
}

}  // namespace

void setupHook(AppHandle app) {
  // Fire and forget: nothing waits for the check, and it never talks to the page.
  std::thread(checkForUpdate, std::move(app)).detach();
}

}  // namespace tessarine
