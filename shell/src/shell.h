#pragma once

namespace tessarine {

// The executable's own main: configures the shell, builds the context and the application,
// and hands the main thread to the event loop. Returns the event loop's exit status.
int runShell();

}  // namespace tessarine
