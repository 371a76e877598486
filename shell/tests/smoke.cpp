// Starts the real program on the X display of xvfb-run (black root window, no window manager)
// and watches the screen: window `main` must appear with its title and be painted, first in
// the window's background colour, then with the boot screen in its own colours, drawn by the
// window until the page shows its own, which must keep them. Prints
// how long each step took from the start of the process. With TESSARINE_SMOKE_SHOTS naming a
// folder, it also saves what the window showed at each step and every half second, as PNG.
#include <filesystem>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/silent_listener.h"
#include "support/window_shot.h"

namespace {

using tessarine::silentListener;
using tessarine::WindowShot;

using Clock = std::chrono::steady_clock;
constexpr unsigned long WINDOW_BACKGROUND = 0x07060c;
// The centre of the boot screen's radial gradient; near it the screen is this colour.
constexpr unsigned long BOOT_CENTRE = 0x1a1030;
constexpr int BOOT_TOLERANCE = 3;  // per channel: the gradient's neighbours of the centre
constexpr auto WINDOW_DEADLINE = std::chrono::seconds(60);
// How long the page's boot screen may take to show; beyond the live site's probe (4 s), which
// is the longest the window may show nothing of the page.
constexpr auto BOOT_GRACE = std::chrono::seconds(6);
// By then the page has replaced the window's own drawing of the boot screen, on an idle machine.
constexpr auto HANDOVER_CHECK = std::chrono::seconds(3);
constexpr auto SHOT_INTERVAL = std::chrono::milliseconds(500);
std::optional<Window> findTitledWindow(Display* display, Window window, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    bool same = std::strcmp(name, title) == 0;
    XFree(name);
    if (same) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) found = findTitledWindow(display, children[i], title);
  if (children) XFree(children);
  return found;
}

bool near(unsigned long pixel, unsigned long target, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int((pixel >> shift) & 0xff) - int((target >> shift) & 0xff)) > tolerance) return false;
  }
  return true;
}

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int fail(pid_t child, const char* why) {
  std::fprintf(stderr, "smoke test failed: %s\n", why);
  if (child > 0) kill(child, SIGKILL);
  return 1;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }  // windows may vanish while we walk the tree

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return fail(-1, "no X display");
  XSetErrorHandler(ignoreXErrors);

  char home[] = "/tmp/tessarine-smoke-XXXXXX";
  if (!mkdtemp(home)) return fail(-1, "no temporary folder");
  int port = silentListener();
  if (port < 0) return fail(-1, "cannot listen on 127.0.0.1");
  const std::string proxy = "http://127.0.0.1:" + std::to_string(port);
  const char* shotsFolder = std::getenv("TESSARINE_SMOKE_SHOTS");
  if (shotsFolder && !*shotsFolder) shotsFolder = nullptr;
  auto started = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    // Browser storage goes to a throw-away folder, and no request leaves the machine: the page's
    // probe and the update check go to a proxy that never answers.
    setenv("XDG_DATA_HOME", home, 1);
    setenv("XDG_CACHE_HOME", home, 1);
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) setenv(name, proxy.c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }

  auto alive = [&] { return waitpid(child, nullptr, WNOHANG) == 0; };
  auto save = [&](const WindowShot& shot, const std::string& name) {
    if (shotsFolder) shot.savePng(std::filesystem::path(shotsFolder) / (name + ".png"));
  };
  std::optional<Window> window;
  long long backgroundAt = -1;
  while (backgroundAt < 0) {
    if (!alive()) return fail(-1, "the program ended before painting");
    if (Clock::now() - started > WINDOW_DEADLINE) return fail(child, "no painted window titled Mirecrest in time");
    if (!window) window = findTitledWindow(display, DefaultRootWindow(display), "Mirecrest");
    if (!window) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    WindowShot shot(display, *window);
    if (shot.any([](unsigned long p) { return p == WINDOW_BACKGROUND; })) {
      backgroundAt = msSince(started);
      save(shot, "background");
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::printf("window painted in its background colour after %lld ms\n", backgroundAt);

  auto bootDeadline = Clock::now() + BOOT_GRACE;
  auto nextShot = started + SHOT_INTERVAL;
  long long contentAt = -1, bootAt = -1;
  while (bootAt < 0 && Clock::now() < bootDeadline) {
    WindowShot shot(display, *window);
    if (contentAt < 0 && shot.any([](unsigned long p) { return p != WINDOW_BACKGROUND && p != 0; })) {
      contentAt = msSince(started);
    }
    if (shot.any([](unsigned long p) { return near(p, BOOT_CENTRE, BOOT_TOLERANCE); })) {
      bootAt = msSince(started);
      save(shot, "boot-screen");
    }
    if (Clock::now() >= nextShot) {
      save(shot, "at-" + std::to_string(msSince(started) / 100 * 100) + "ms");
      nextShot += SHOT_INTERVAL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (contentAt >= 0) {
    std::printf("first paint of the page's own content after %lld ms\n", contentAt);
  } else {
    std::printf("the page painted nothing but the background colour\n");
  }
  if (bootAt < 0) return fail(child, "the boot screen never showed in its own colours");
  std::printf("boot screen shown in its own colours after %lld ms\n", bootAt);
  // The window draws the boot screen until its page has loaded; the page's own must keep the colours.
  std::this_thread::sleep_until(started + HANDOVER_CHECK);
  WindowShot later(display, *window);
  save(later, "after-handover");
  if (!later.any([](unsigned long p) { return near(p, BOOT_CENTRE, BOOT_TOLERANCE); })) {
    return fail(child, "the page's boot screen does not keep its own colours");
  }
  if (!alive()) return fail(-1, "the program ended while showing the page");

  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  // The web view's helper processes may still be writing their caches as they wind down: a
  // leftover temporary folder says nothing about the program, so it does not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
