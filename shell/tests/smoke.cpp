// Starts the real program on the X display of xvfb-run (black root window, no window manager)
// and watches the screen: window `main` must appear with its title and be painted, first in
// the window's background colour, then (when the page draws anything of its own) with the
// page. Prints how long each step took from the start of the process.
#include <filesystem>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned long WINDOW_BACKGROUND = 0x07060c;
constexpr auto WINDOW_DEADLINE = std::chrono::seconds(60);
// A page that paints nothing but the background colour shows nothing more; how long to look.
constexpr auto CONTENT_GRACE = std::chrono::seconds(4);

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

// Whether some pixel of the window's rectangle on screen matches.
bool anyPixel(Display* display, Window window, const std::function<bool(unsigned long)>& match) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  bool found = false;
  for (int y = 0; y < attributes.height && !found; y += 2) {
    for (int x = 0; x < attributes.width && !found; x += 2) found = match(XGetPixel(image, x, y) & 0xffffff);
  }
  XDestroyImage(image);
  return found;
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
  auto started = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    // Browser storage goes to a throw-away folder, and the update check cannot leave the machine.
    setenv("XDG_DATA_HOME", home, 1);
    setenv("XDG_CACHE_HOME", home, 1);
    setenv("https_proxy", "http://127.0.0.1:9", 1);
    setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }

  auto alive = [&] { return waitpid(child, nullptr, WNOHANG) == 0; };
  std::optional<Window> window;
  long long backgroundAt = -1;
  while (backgroundAt < 0) {
    if (!alive()) return fail(-1, "the program ended before painting");
    if (Clock::now() - started > WINDOW_DEADLINE) return fail(child, "no painted window titled Mirecrest in time");
    if (!window) window = findTitledWindow(display, DefaultRootWindow(display), "Mirecrest");
    if (window && anyPixel(display, *window, [](unsigned long p) { return p == WINDOW_BACKGROUND; })) {
      backgroundAt = msSince(started);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::printf("window painted in its background colour after %lld ms\n", backgroundAt);

  auto contentDeadline = Clock::now() + CONTENT_GRACE;
  long long contentAt = -1;
  while (contentAt < 0 && Clock::now() < contentDeadline) {
    if (anyPixel(display, *window, [](unsigned long p) { return p != WINDOW_BACKGROUND && p != 0; })) {
      contentAt = msSince(started);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (contentAt >= 0) {
    std::printf("first paint of the page's own content after %lld ms\n", contentAt);
  } else {
    std::printf("the page painted nothing but the background colour\n");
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
