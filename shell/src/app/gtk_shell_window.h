/*
 * Adapts a GTK window and its web view to the ShellWindow interface, so that the bridge commands
 * need not know GTK.
 */
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge/commands.h"

namespace tessarine {

// Window `main` and its web view, as the bridge commands see them.
class GtkShellWindow final : public ShellWindow {
 public:
  GtkShellWindow(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {}

  std::string title() const override;
  bool isMaximized() const override;
  bool isMinimized() const override;
  bool isFullscreen() const override;
  bool isFocused() const override;
  bool isVisible() const override;
  bool isDecorated() const override;
  bool isResizable() const override;
  double scaleFactor() const override;
  nlohmann::json innerSize() const override;
  nlohmann::json outerSize() const override;
  nlohmann::json outerPosition() const override;
  void toggleMaximize() override;
  void toggleDevtools() override;

 private:
  // Shared by the two queries that are answered from GDK's flags.
  GdkWindowState state() const;

  // Both pointers are borrowed: no reference is taken or dropped here, so the widgets must outlive
  // this object.
  GtkWindow* window_;
  WebKitWebView* view_;
};

}  // namespace tessarine
