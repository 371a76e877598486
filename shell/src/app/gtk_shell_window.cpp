/*
 * Answers questions about the window by asking GTK afresh at each call, so nothing here can go
 * stale. Minimized and fullscreen are read from GDK's state flags through state(), the other flags
 * from GTK's own getters. GTK reports sizes and positions in logical pixels; they are multiplied
 * by the widget's scale factor before they leave as JSON.
 */
#include "app/gtk_shell_window.h"

namespace tessarine {

GdkWindowState GtkShellWindow::state() const {
  // The GDK window exists only once the widget is realized. Until then no flag is set, so
  // isMinimized() and isFullscreen() answer false.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  return native ? gdk_window_get_state(native) : GdkWindowState(0);
}

std::string GtkShellWindow::title() const {
  // GTK gives null when no title was set, and a std::string must not be built from null.
  const char* title = gtk_window_get_title(window_);
  return title ? title : "";
}

bool GtkShellWindow::isMaximized() const { return gtk_window_is_maximized(window_); }
bool GtkShellWindow::isMinimized() const { return state() & GDK_WINDOW_STATE_ICONIFIED; }
bool GtkShellWindow::isFullscreen() const { return state() & GDK_WINDOW_STATE_FULLSCREEN; }
bool GtkShellWindow::isFocused() const { return gtk_window_is_active(window_); }
bool GtkShellWindow::isVisible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool GtkShellWindow::isDecorated() const { return gtk_window_get_decorated(window_); }
bool GtkShellWindow::isResizable() const { return gtk_window_get_resizable(window_); }
double GtkShellWindow::scaleFactor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

// Measures the web view, not the window around it: at scale 2, an allocation of 800 by 600 is
// answered as 1600 by 1200.
nlohmann::json GtkShellWindow::innerSize() const {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
  return {{"width", gtk_widget_get_allocated_width(GTK_WIDGET(view_)) * scale},
          {"height", gtk_widget_get_allocated_height(GTK_WIDGET(view_)) * scale}};
}

nlohmann::json GtkShellWindow::outerSize() const {
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return {{"width", width * scale}, {"height", height * scale}};
}

nlohmann::json GtkShellWindow::outerPosition() const {
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return {{"x", x * scale}, {"y", y * scale}};
}

void GtkShellWindow::toggleMaximize() {
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void GtkShellWindow::toggleDevtools() {
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // Off until first asked for, so the page's context menu offers no inspector by default.
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  // The inspector has a view of its own only while it is loaded, so null here means closed.
  if (webkit_web_inspector_get_web_view(inspector)) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
}

}  // namespace tessarine
