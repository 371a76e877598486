// The hand-over from the window's own boot screen to the page's, watched on screen every 16 ms.
// The application is built in this process on the X display of xvfb-run, as the page tests do,
// with empty browser storage as at a first launch and the live site's probe left unanswered; a
// second X connection captures the centre of window `main` while the event loop runs. Each frame
// is compared with the window's first drawing of its boot screen, row by row of what it shows
// (logo, name, opening line). Prints the blank frames, the frames without the logo, the frames
// whose name or opening line differ from the window's drawing, when the page loaded, when it first
// painted (its own first-contentful-paint) and when the window's drawing went, all from the start
// of the process, and when the page's navigation started, which splits the first paint into the
// window's and web view's start-up and the page's own work, and when the page was parsed and its
// deferred scripts had run, which splits the page's work. With TESSARINE_HANDOVER_SHOTS naming
// a folder, every frame that differs from the one before is saved there as PNG.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <variant>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "assets/embedded_files.h"
#include "bridge/bridge_key.h"
#include "support/silent_listener.h"
#include "support/window_shot.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tessarine;

constexpr auto FRAME = std::chrono::milliseconds(16);
constexpr int AREA_WIDTH = 640, AREA_HEIGHT = 480;  // around the centre, where the boot screen draws
constexpr int BLOCK = 4;  // frames are compared by the mean colour of blocks of BLOCK×BLOCK pixels
constexpr int BLOCK_TOLERANCE = 32;  // per channel: anti-aliasing differs by less, another face by more
constexpr int CHANGED_BLOCKS = 8;  // a row of the screen with more changed blocks has changed
constexpr int BRIGHT = 0x50;  // the gradient stays below this in every channel; logo and text do not
constexpr int ROW_GAP = 6;  // empty pixel rows between two rows of the screen
// How long the watch goes on after the window's drawing went, and at most.
constexpr auto AFTER_HANDOVER = std::chrono::milliseconds(1000);
constexpr auto RUN_LIMIT = std::chrono::seconds(20);

struct Frame {
  long long ms;
  std::vector<unsigned char> blocks;  // mean r, g, b of each block, row by row
  std::vector<int> brightPerRow;      // bright pixels on each pixel row
};

struct LoadWatch {
  Clock::time_point start;
  long long at = -1;  // the page's last finished load, from the start
};

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

Frame summarise(const WindowShot& shot, long long ms) {
  XImage* image = shot.image;
  int columns = image->width / BLOCK, rows = image->height / BLOCK;
  Frame frame{ms, std::vector<unsigned char>(size_t(columns) * rows * 3), std::vector<int>(size_t(image->height))};
  std::vector<int> sums(frame.blocks.size());
  for (int y = 0; y < rows * BLOCK; ++y) {
    for (int x = 0; x < columns * BLOCK; ++x) {
      unsigned long p = shot.pixel(x, y);
      int channel[3] = {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
      if (std::max({channel[0], channel[1], channel[2]}) > BRIGHT) ++frame.brightPerRow[size_t(y)];
      size_t block = (size_t(y / BLOCK) * columns + x / BLOCK) * 3;
      for (int c = 0; c < 3; ++c) sums[block + c] += channel[c];
    }
  }
  for (size_t i = 0; i < sums.size(); ++i) frame.blocks[i] = static_cast<unsigned char>(sums[i] / (BLOCK * BLOCK));
  return frame;
}

// Captures every FRAME on a connection of its own until told to stop.
class Watcher {
 public:
  Watcher(Window window, Clock::time_point start, const char* shotsFolder)
      : window_(window), start_(start), shots_(shotsFolder) {
    thread_ = std::thread([this] { watch(); });
  }
  std::vector<Frame> stop() {
    stopping_ = true;
    thread_.join();
    return std::move(frames_);
  }

 private:
  void watch() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    std::unique_ptr<WindowShot> previous;
    for (auto next = Clock::now(); !stopping_; next += FRAME) {
      std::this_thread::sleep_until(next);
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, window_, &attributes)) continue;
      auto shot = std::make_unique<WindowShot>(display, window_, (attributes.width - AREA_WIDTH) / 2,
                                               (attributes.height - AREA_HEIGHT) / 2, AREA_WIDTH, AREA_HEIGHT);
      if (!shot->image) continue;
      frames_.push_back(summarise(*shot, msSince(start_)));
      if (shots_ && (frames_.size() < 2 || frames_.back().blocks != frames_[frames_.size() - 2].blocks)) {
        shot->savePng(std::filesystem::path(shots_) / ("at-" + std::to_string(frames_.back().ms) + "ms.png"));
      }
    }
    XCloseDisplay(display);
  }

  Window window_;
  Clock::time_point start_;
  const char* shots_;
  std::atomic<bool> stopping_{false};
  std::vector<Frame> frames_;
  std::thread thread_;
};

// The pixel rows of the screen that hold something, as [first, last] pairs, from the top.
std::vector<std::pair<int, int>> screenRows(const Frame& frame) {
  std::vector<std::pair<int, int>> rows;
  int gap = ROW_GAP;
  for (int y = 0; y < int(frame.brightPerRow.size()); ++y) {
    if (frame.brightPerRow[size_t(y)] == 0) {
      ++gap;
      continue;
    }
    if (gap >= ROW_GAP) rows.push_back({y, y});
    rows.back().second = y;
    gap = 0;
  }
  return rows;
}

int brightIn(const Frame& frame, std::pair<int, int> rows) {
  int count = 0;
  for (int y = rows.first; y <= rows.second; ++y) count += frame.brightPerRow[size_t(y)];
  return count;
}

int changedBlocks(const Frame& a, const Frame& b, std::pair<int, int> rows) {
  int columns = AREA_WIDTH / BLOCK, changed = 0;
  for (int row = rows.first / BLOCK; row <= rows.second / BLOCK; ++row) {
    for (int column = 0; column < columns; ++column) {
      size_t i = (size_t(row) * columns + column) * 3;
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(a.blocks[i + c]) - int(b.blocks[i + c])) > BLOCK_TOLERANCE) {
          ++changed;
          break;
        }
      }
    }
  }
  return changed;
}

// Runs an async function body in the page's own world; its result as JSON text.
std::string runInPage(WebKitWebView* view, const char* body) {
  struct Outcome {
    bool done = false;
    std::string json = "null";
  } outcome;
  webkit_web_view_call_async_javascript_function(
      view, body, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value) {
          char* json = jsc_value_to_json(value, 0);
          if (json) out->json = json;
          g_free(json);
          g_object_unref(value);
        }
        out->done = true;
      },
      &outcome);
  while (!outcome.done) g_main_context_iteration(nullptr, TRUE);
  return outcome.json;
}

}  // namespace

int main() {
  auto start = Clock::now();
  double startEpochMs = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
  XInitThreads();
  char home[] = "/tmp/tessarine-handover-XXXXXX";
  int port = silentListener();
  if (!mkdtemp(home) || port < 0) {
    std::fprintf(stderr, "no temporary folder or loopback listener\n");
    return 1;
  }
  setenv("XDG_DATA_HOME", home, 1);
  setenv("XDG_CACHE_HOME", home, 1);
  const std::string proxy = "http://127.0.0.1:" + std::to_string(port);
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) setenv(name, proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");

  auto built = buildApplication(ShellBuilder{makeBridgeKey(), nullptr}, generatedContext(embeddedFiles()));
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "no application: %s\n", error->c_str());
    return 1;
  }
  // It lives until the process ends, as in the program: its web view's processes wind down then.
  std::get<std::unique_ptr<Application>>(built).release();
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* window = GTK_WIDGET(windows->data);
  g_list_free(windows);
  GtkContainer* layers = GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window)));
  const char* shots = std::getenv("TESSARINE_HANDOVER_SHOTS");
  Watcher watcher(gdk_x11_window_get_xid(gtk_widget_get_window(window)), start, shots && *shots ? shots : nullptr);

  // The window's layers: the web view, and its boot screen over it until the hand-over.
  auto layerCount = [&] {
    GList* children = gtk_container_get_children(layers);
    guint count = g_list_length(children);
    g_list_free(children);
    return count;
  };
  WebKitWebView* view = nullptr;
  LoadWatch loaded{start};
  long long handoverAt = -1;
  while (Clock::now() - start < RUN_LIMIT) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!view && gtk_bin_get_child(GTK_BIN(layers))) {
      view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(layers)));
      g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer load) {
        auto* watch = static_cast<LoadWatch*>(load);
        if (event == WEBKIT_LOAD_FINISHED) watch->at = msSince(watch->start);
      }), &loaded);
    }
    if (view && handoverAt < 0 && layerCount() == 1) handoverAt = msSince(start);
    if (handoverAt >= 0 && msSince(start) > handoverAt + std::chrono::milliseconds(AFTER_HANDOVER).count()) break;
  }
  std::vector<Frame> frames = watcher.stop();
  // The page's milestones as times since the epoch: its navigation start, first paint and load,
  // the end of its parsing (the stylesheet in the head waited for) and of its deferred scripts.
  std::string milestones = view ? runInPage(view, R"JS(
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    const navigation = performance.getEntriesByType('navigation')[0];
    const at = (ms) => (ms > 0 ? performance.timeOrigin + ms : null);
    return [performance.timeOrigin, at(paint?.startTime), at(navigation?.loadEventEnd), at(navigation?.domInteractive),
            at(navigation?.domContentLoadedEventStart)];
  )JS") : "null";
  std::filesystem::remove_all(home);

  auto drawn = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return !screenRows(f).empty(); });
  if (drawn == frames.end()) {
    std::printf("the window never drew its boot screen in %zu frames\n", frames.size());
    return 1;
  }
  std::vector<std::pair<int, int>> rows = screenRows(*drawn);
  if (rows.size() != 3) {
    std::printf("the window's boot screen shows %zu rows, not logo, name and opening line\n", rows.size());
    return 1;
  }
  int logoBright = brightIn(*drawn, rows[0]), allBright = logoBright + brightIn(*drawn, rows[1]) + brightIn(*drawn, rows[2]);
  int blank = 0, noLogo = 0, nameChanged = 0, lineChanged = 0, mostName = 0, mostLine = 0;
  std::vector<long long> gaps;
  for (auto frame = drawn; frame != frames.end(); ++frame) {
    if (frame != drawn) gaps.push_back(frame->ms - (frame - 1)->ms);
    int bright = brightIn(*frame, {0, AREA_HEIGHT - 1});
    if (bright * 20 < allBright) ++blank;
    if (brightIn(*frame, rows[0]) * 2 < logoBright) ++noLogo;
    int name = changedBlocks(*frame, *drawn, rows[1]), line = changedBlocks(*frame, *drawn, rows[2]);
    mostName = std::max(mostName, name);
    mostLine = std::max(mostLine, line);
    nameChanged += name > CHANGED_BLOCKS;
    lineChanged += line > CHANGED_BLOCKS;
  }
  std::sort(gaps.begin(), gaps.end());
  // From the start of the process; -1 for a milestone the page never reached.
  nlohmann::json times = nlohmann::json::parse(milestones, nullptr, false);
  auto pageAt = [&](size_t i) {
    return times.is_array() && i < times.size() && times[i].is_number() ? std::llround(times[i].get<double>() - startEpochMs)
                                                                         : -1LL;
  };
  long long navigationAt = pageAt(0), firstPaint = pageAt(1), pageLoadAt = pageAt(2), parsedAt = pageAt(3),
            scriptsDoneAt = pageAt(4);
  auto afterNavigation = [&](long long at) { return at < 0 ? -1 : at - navigationAt; };
  std::printf("frames: %zu from the window's first drawing at %lld ms to %lld ms, median gap %lld ms\n",
              size_t(frames.end() - drawn), drawn->ms, frames.back().ms, gaps.empty() ? 0 : gaps[gaps.size() / 2]);
  std::printf("page loaded at %lld ms, first paint of the page at %lld ms, window's drawing gone at %lld ms\n",
              loaded.at, firstPaint, handoverAt);
  // What the window and the web view take to start the page, and what the page takes to paint.
  std::printf("page's navigation started at %lld ms; its first paint %lld ms after that, its load event %lld ms after\n",
              navigationAt, afterNavigation(firstPaint), afterNavigation(pageLoadAt));
  // A module script runs between the end of parsing and the content-loaded event, before the
  // page can paint: the gap is what the script bundle costs the first paint.
  std::printf("page parsed %lld ms after its navigation start, its deferred scripts done %lld ms after\n",
              afterNavigation(parsedAt), afterNavigation(scriptsDoneAt));
  std::printf("blank frames: %d, frames without the logo: %d\n", blank, noLogo);
  std::printf("frames whose name differs from the window's drawing: %d (at most %d blocks)\n", nameChanged, mostName);
  std::printf("frames whose opening line differs from the window's drawing: %d (at most %d blocks)\n", lineChanged, mostLine);
  return 0;
}
