#pragma once
// The real application, built once in a test process on the X display of xvfb-run, with browser
// storage in a folder of its own, and its page asked from inside. Every wait is on a condition,
// bounded by WAIT_LIMIT: a loaded machine makes the page slower, never the test wrong.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/application.h"
#include "bridge/bridge_key.h"

namespace tessarine {

class ShellPageTest : public testing::Test {
 protected:
  // A bound for a page that never answers: a first launch on a machine at a load of 60 took over 30 s.
  static constexpr auto WAIT_LIMIT = std::chrono::seconds(60);

  static void SetUpTestSuite() {
    ASSERT_TRUE(mkdtemp(home));
    setenv("XDG_DATA_HOME", home, 1);
    setenv("XDG_CACHE_HOME", home, 1);
    auto built = buildApplication(ShellBuilder{makeBridgeKey(), nullptr}, generatedContext(embeddedFiles()));
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Application>>(built)) << std::get<std::string>(built);
    application = std::move(std::get<std::unique_ptr<Application>>(built)).release();
    GList* windows = gtk_window_list_toplevels();
    ASSERT_TRUE(windows);
    window = GTK_WINDOW(windows->data);
    g_list_free(windows);
    layers = GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window)));
    // The window draws its boot screen first and builds the web view after that first frame.
    waitUntil([&] { return gtk_bin_get_child(GTK_BIN(layers)) != nullptr; });
    view = WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(layers)));
  }

  static void TearDownTestSuite() { std::filesystem::remove_all(home); }

  static void waitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "timed out";
      g_main_context_iteration(nullptr, FALSE);
    }
  }

  static void waitForLoad() {
    bool finished = false;
    gulong handler = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
      if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
    }), &finished);
    waitUntil([&] { return finished; });
    g_signal_handler_disconnect(view, handler);
  }

  static void load(const char* uri) {
    webkit_web_view_load_uri(view, uri);
    waitForLoad();
  }

  // Runs an async function body in the page's own world; its result as JSON.
  static nlohmann::json run(const char* body) {
    struct Outcome {
      bool done = false;
      std::string json;
    } outcome;
    webkit_web_view_call_async_javascript_function(
        view, body, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (value) {
            char* json = jsc_value_to_json(value, 0);
            out->json = json ? json : "null";
            g_free(json);
            g_object_unref(value);
          } else {
            out->json = nlohmann::json({{"thrown", error->message}}).dump();
            g_error_free(error);
          }
          out->done = true;
        },
        &outcome);
    waitUntil([&] { return outcome.done; });
    return nlohmann::json::parse(outcome.json);
  }

  // Asks the page until the body returns true; what it returned last otherwise.
  static void waitForPage(const char* body) {
    nlohmann::json last;
    auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while ((last = run(body)) != true) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the page never answered true to:\n"
                                                             << body << "\nlast answer: " << last.dump();
    }
  }

  static inline char home[] = "/tmp/tessarine-page-XXXXXX";  // browser storage of this run
  static inline Application* application = nullptr;  // lives until the process ends
  static inline GtkWindow* window = nullptr;
  static inline GtkContainer* layers = nullptr;  // the web view, and the boot screen over it at first
  static inline WebKitWebView* view = nullptr;
};

}  // namespace tessarine
