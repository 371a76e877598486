#include "app/application.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "app/boot_splash.h"
#include "app/gtk_shell_window.h"
#include "app/local_scheme.h"
#include "bridge/commands.h"
#include "bridge/page_scripts.h"
#include "context/origin.h"
#include "platform/graphics.h"

namespace tessarine {
namespace {

// The window's boot screen stays until the page has painted a frame with its faces and pictures
// in: dropped sooner, the window showed plain background or the name in another face for a
// moment. The limit is for a page that never answers.
constexpr guint SPLASH_LIMIT_MS = 4000;
// The page's frame is painted in its own process: the window draws this many frames more, so
// that it is on screen before the boot screen goes.
constexpr int SPLASH_FRAMES_AFTER_PAINT = 2;

class GtkApplication final : public Application {
 public:
  GtkApplication(ShellBuilder builder, ApplicationContext context)
      : builder_(std::move(builder)), context_(std::make_shared<const ApplicationContext>(std::move(context))) {}

  ~GtkApplication() override {
    if (webContext_) g_object_unref(webContext_);
  }

  // The window shows the boot screen first, drawn by itself; the web view, slower to start,
  // is built once that first frame is out and takes over when its page has loaded.
  void create() {
    const WindowConfig& config = context_->window;
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, config.width, config.height);
    GdkGeometry minimum{};
    minimum.min_width = config.minWidth;
    minimum.min_height = config.minHeight;
    gtk_window_set_geometry_hints(window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    if (config.centred) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    paintBackground(config.background);
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    overlay_ = GTK_OVERLAY(gtk_overlay_new());
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(overlay_));
    splash_ = makeBootSplash();
    gtk_overlay_add_overlay(overlay_, splash_);
    g_signal_connect(splash_, "draw", G_CALLBACK(onFirstSplashDraw), this);
    if (config.maximized) gtk_window_maximize(window_);
    gtk_widget_show_all(GTK_WIDGET(window_));
  }

  void createWebView() {
    const WindowConfig& config = context_->window;
    webContext_ = makeWebContext();
    registerLocalScheme(webContext_);
    WebKitUserContentManager* content = makeContentManager();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_, "user-content-manager",
                                         content, nullptr));
    GdkRGBA background{config.background.red / 255.0, config.background.green / 255.0,
                       config.background.blue / 255.0, config.background.alpha / 255.0};
    webkit_web_view_set_background_color(view_, &background);
    if (!hasHardwareRenderer()) {
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
    // The load starts the web view's processes: asked before the view is placed in the window,
    // they start while the window realises it.
    webkit_web_view_load_uri(view_, (std::string(SHELL_ORIGIN) + "/" + config.url).c_str());
    gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(view_));
    shellWindow_ = std::make_unique<GtkShellWindow>(window_, view_);
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  }

  void callSetupHook() {
    if (builder_.setupHook) builder_.setupHook(AppHandle{context_});
  }

  int run() override {
    gtk_main();
    return 0;
  }

 private:
  void paintBackground(const Rgba& colour) {
    GtkCssProvider* css = gtk_css_provider_new();
    char rule[96];
    std::snprintf(rule, sizeof rule, "window { background-color: rgba(%d,%d,%d,%.3f); }", colour.red, colour.green,
                  colour.blue, colour.alpha / 255.0);
    gtk_css_provider_load_from_data(css, rule, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }

  WebKitWebContext* makeWebContext() const {
    // Storage persists between launches (local play keeps its table there), in folders named
    // after the application's identifier.
    const std::string& id = context_->identity.identifier;
    gchar* data = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data,
                                                                        "base-cache-directory", cache, nullptr);
    g_free(data);
    g_free(cache);
    WebKitWebContext* webContext = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    return webContext;
  }

  WebKitUserContentManager* makeContentManager() {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string allowed = std::string(SHELL_ORIGIN) + "/*";
    const gchar* allowList[] = {allowed.c_str(), nullptr};
    const std::string world(BRIDGE_WORLD);
    WebKitUserScript* pageScript =
        webkit_user_script_new(pageWorldScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
    WebKitUserScript* bridgeScript = webkit_user_script_new_for_world(
        bridgeWorldScript(builder_.bridgeKey).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), allowList, nullptr);
    webkit_user_content_manager_add_script(content, pageScript);
    webkit_user_content_manager_add_script(content, bridgeScript);
    webkit_user_script_unref(pageScript);
    webkit_user_script_unref(bridgeScript);
    // The channel exists only in the isolated world: a handler of the page's own world would be
    // visible to every document that the window ever shows, whatever its origin.
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, std::string(BRIDGE_HANDLER).c_str(), world.c_str());
    std::string signal = "script-message-with-reply-received::" + std::string(BRIDGE_HANDLER);
    g_signal_connect(content, signal.c_str(), G_CALLBACK(onBridgeMessage), this);
    return content;
  }

  static gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) {
    static_cast<GtkApplication*>(self)->answerBridge(value, reply);
    return TRUE;
  }

  void answerBridge(JSCValue* value, WebKitScriptMessageReply* reply) {
    gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    nlohmann::json message = text ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    g_free(text);
    if (!message.is_object() || !message["key"].is_string() || !message["command"].is_string() ||
        !message["mainFrame"].is_boolean()) {
      webkit_script_message_reply_return_error_message(reply, "malformed call");
      return;
    }
    const char* pageUrl = webkit_web_view_get_uri(view_);
    std::string key = message["key"], command = message["command"];
    BridgeCall call{key, context_->window.label, pageUrl ? pageUrl : "", message["mainFrame"].get<bool>(), command};
    if (auto refusal = refusalOf(context_->permissions, builder_.bridgeKey, call)) {
      webkit_script_message_reply_return_error_message(reply, refusal->c_str());
      return;
    }
    auto result = runCommand(command, context_->identity, *shellWindow_);
    if (auto* error = std::get_if<CommandError>(&result)) {
      webkit_script_message_reply_return_error_message(reply, error->message.c_str());
      return;
    }
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), std::get<nlohmann::json>(result).dump().c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
  }

  static gboolean onFirstSplashDraw(GtkWidget* splash, cairo_t*, gpointer self) {
    g_signal_handlers_disconnect_by_func(splash, reinterpret_cast<gpointer>(onFirstSplashDraw), self);
    g_idle_add(
        [](gpointer app) -> gboolean {
          static_cast<GtkApplication*>(app)->createWebView();
          return G_SOURCE_REMOVE;
        },
        self);
    return FALSE;
  }

  // The page has loaded and shows its own boot screen (or its table): the window's drawing of it
  // goes once the page has painted it, or at the limit.
  void awaitPagePaint() {
    if (!splash_) return;
    if (!splashLimit_) {
      splashLimit_ = g_timeout_add(SPLASH_LIMIT_MS, [](gpointer app) -> gboolean {
        auto* self = static_cast<GtkApplication*>(app);
        self->splashLimit_ = 0;
        self->dropSplash();
        return G_SOURCE_REMOVE;
      }, this);
    }
    const std::string world(BRIDGE_WORLD);
    const std::string script(pagePaintedScript());
    // A page that moves on before answering fails the call: its successor's load asks again.
    webkit_web_view_call_async_javascript_function(
        view_, script.c_str(), -1, nullptr, world.c_str(), nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer app) {
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          if (!value) return;
          g_object_unref(value);
          static_cast<GtkApplication*>(app)->dropSplashAfterFrames();
        },
        this);
  }

  void dropSplashAfterFrames() {
    if (!splash_ || framesBeforeDrop_ > 0) return;
    framesBeforeDrop_ = SPLASH_FRAMES_AFTER_PAINT;
    gtk_widget_add_tick_callback(GTK_WIDGET(window_), [](GtkWidget*, GdkFrameClock*, gpointer app) -> gboolean {
      auto* self = static_cast<GtkApplication*>(app);
      if (--self->framesBeforeDrop_ > 0) return G_SOURCE_CONTINUE;
      self->dropSplash();
      return G_SOURCE_REMOVE;
    }, this, nullptr);
  }

  void dropSplash() {
    if (!splash_) return;
    if (splashLimit_) g_source_remove(splashLimit_);
    splashLimit_ = 0;
    gtk_widget_destroy(splash_);
    splash_ = nullptr;
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<GtkApplication*>(self)->awaitPagePaint();
  }

  // A load cut short by the page's own move elsewhere is no failure: the next page takes over.
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer self) {
    if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
      static_cast<GtkApplication*>(self)->dropSplash();
    }
    return FALSE;
  }

  // Once the window shows another origin, nothing there may lead or frame it back into the
  // local page, which is the only one trusted with the bridge.
  static gboolean decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                               gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* current = webkit_web_view_get_uri(view);
    bool toLocal = target && localPath(target).has_value();
    bool fromForeign = current && *current && !localPath(current).has_value();
    if (toLocal && fromForeign) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  ShellBuilder builder_;
  std::shared_ptr<const ApplicationContext> context_;
  GtkWindow* window_ = nullptr;
  GtkOverlay* overlay_ = nullptr;
  GtkWidget* splash_ = nullptr;
  guint splashLimit_ = 0;
  int framesBeforeDrop_ = 0;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* webContext_ = nullptr;
  std::unique_ptr<GtkShellWindow> shellWindow_;
};

}  // namespace

std::variant<std::unique_ptr<Application>, std::string> buildApplication(ShellBuilder builder,
                                                                         ApplicationContext context) {
  // Without a graphics device the toolkit's OpenGL probe at display opening loads the software
  // rasteriser, which delays the window's first frame by a few hundred milliseconds for nothing:
  // the web view draws without OpenGL there. A value the user set is kept.
  if (!hasHardwareRenderer()) g_setenv("GDK_GL", "disable", FALSE);
  if (!gtk_init_check(nullptr, nullptr)) return std::string("no graphical display is available");
  auto application = std::make_unique<GtkApplication>(std::move(builder), std::move(context));
  application->create();
  application->callSetupHook();
  return application;
}

}  // namespace tessarine
