#pragma once
#include "app/application.h"

namespace tessarine {

// Starts the once-per-launch update check in the background and returns at once.
void setupHook(AppHandle app);

}  // namespace tessarine
