/*
 * Carries start-up from nothing to a running event loop. The context is built on a helper thread,
 * then joined with the prepared builder to make the application, whose loop runs on the calling
 * thread. Errors on this path end in failFast, which prints a message and aborts, so later steps
 * need not handle a half-built state.
 */
#include "shell.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "app/application.h"
#include "bridge/bridge_key.h"
#include "context/context.h"
#include "update/update_task.h"

namespace tessarine {
namespace {

constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;

// Fatal start-up errors end the process at once: nothing is unwound and no clean-up runs.
[[noreturn]] void failFast(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail);
  std::fflush(stderr);
  std::abort();
}

struct ContextJob {
  std::span<const EmbeddedFile> assets;
  std::optional<ApplicationContext> context;
};

// An exception leaving a thread's function would terminate the process without this message, so it
// is caught here.
void* buildContext(void* argument) {
  auto* job = static_cast<ContextJob*>(argument);
  try {
    job->context = generatedContext(job->assets);
  } catch (const std::exception& error) {
    failFast("unable to build the application context", error.what());
  }
  return nullptr;
}

// The context is built on a thread of its own with a deep stack, joined at once.
ApplicationContext buildContextOnDeepStack() {
  // The thread writes into this local object, so the join must come before the function returns.
  ContextJob job{embeddedFiles(), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread;
  int error = pthread_attr_setstacksize(&attributes, CONTEXT_STACK_SIZE);
  // Runs only if the stack size was accepted; either error reaches the check below.
  if (error == 0) error = pthread_create(&thread, &attributes, buildContext, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) failFast("unable to create thread with 8MiB stack", std::strerror(error));
  pthread_join(thread, nullptr);
  // Filled by now: the thread has ended, and a standard exception in it would have aborted the
  // process.
  return std::move(*job.context);
}

}  // namespace

int runShell() {
  ShellBuilder builder{makeBridgeKey(), setupHook};
  ApplicationContext context = buildContextOnDeepStack();
  auto built = buildApplication(std::move(builder), std::move(context));
  if (auto* error = std::get_if<std::string>(&built)) failFast("impossible de lancer Tessarine Box", error->c_str());
  return std::get<std::unique_ptr<Application>>(built)->run();
}

}  // namespace tessarine
