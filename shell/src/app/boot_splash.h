#pragma once
// The page's boot screen drawn by the window itself: the web view takes a moment to start, and
// launching should show the boot screen at once rather than an empty window.
#include <gtk/gtk.h>

namespace tessarine {

// A widget drawing the boot screen as the page styles it: radial gradient, logo, name and
// opening line. The caller owns it like any other widget.
GtkWidget* makeBootSplash();

}  // namespace tessarine
