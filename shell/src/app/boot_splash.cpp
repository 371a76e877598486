#include "app/boot_splash.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/embedded_face.h"
#include "assets/embedded_files.h"

namespace tessarine {
namespace {

// The same figures as the boot screen's rules in index.html, so that the page replaces the
// window's drawing without a visible change.
constexpr double GRADIENT_CENTRE_Y = 0.42;
constexpr int LOGO_SIZE = 120;
constexpr int ROW_GAP = 14;
// The logo's red glow: a drop shadow of 18 px blur around a round logo, as a soft ring.
constexpr double GLOW_REACH = 18;
constexpr double GLOW_ALPHA = 0.35;
constexpr const char* LOGO_PATH = "/logo-192.png";
constexpr const char* NAME_TEXT = "Mirecrest";
// The page asks for Cinzel at 600 and gets its bold face, the nearest heavier one it bundles.
constexpr const char* NAME_FACE = "/assets/cinzel-latin-700-normal-";
constexpr double NAME_SIZE = 28;
constexpr double NAME_LETTER_SPACING = 0.06 * NAME_SIZE;
// Without the bundled face (a build without it), the same fallbacks as the page's rule.
constexpr const char* NAME_FONT = "Cinzel, Georgia, serif Semi-Bold 28px";
constexpr const char* STATUS_TEXT = "Ouverture du grimoire…";
constexpr const char* STATUS_FONT = "system-ui, sans-serif 15px";
constexpr double STATUS_LINE_HEIGHT = 1.45 * 15;

struct Rgb {
  double r, g, b;
};
constexpr Rgb GRADIENT_INNER{0x1a / 255.0, 0x10 / 255.0, 0x30 / 255.0};
constexpr Rgb GRADIENT_OUTER{0x07 / 255.0, 0x06 / 255.0, 0x0c / 255.0};
constexpr Rgb NAME_COLOUR{0xf3 / 255.0, 0xdc / 255.0, 0x9c / 255.0};
constexpr Rgb STATUS_COLOUR{0xa6 / 255.0, 0x9e / 255.0, 0x93 / 255.0};
constexpr Rgb GLOW_COLOUR{196 / 255.0, 48 / 255.0, 40 / 255.0};

// What the screen draws besides its gradient, loaded once with the widget.
struct SplashArt {
  GdkPixbuf* logo = nullptr;
  std::unique_ptr<EmbeddedFace> nameFace;

  ~SplashArt() {
    if (logo) g_object_unref(logo);
  }
};

GdkPixbuf* loadLogo() {
  auto bytes = readEmbeddedFile(LOGO_PATH);
  if (!bytes) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* scaled = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* full = gdk_pixbuf_loader_get_pixbuf(loader)) {
      scaled = gdk_pixbuf_scale_simple(full, LOGO_SIZE, LOGO_SIZE, GDK_INTERP_BILINEAR);
    }
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return scaled;
}

PangoLayout* textLayout(cairo_t* cr, const char* text, const char* font, double letterSpacing) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_text(layout, text, -1);
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  if (letterSpacing > 0) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
  }
  return layout;
}

// "circle at 50% 42%", sized to the farthest corner as a CSS radial gradient is by default.
void paintGradient(cairo_t* cr, int width, int height) {
  double cx = width / 2.0, cy = height * GRADIENT_CENTRE_Y;
  double radius = std::hypot(std::max(cx, width - cx), std::max(cy, height - cy));
  cairo_pattern_t* gradient = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
  cairo_pattern_add_color_stop_rgb(gradient, 0, GRADIENT_INNER.r, GRADIENT_INNER.g, GRADIENT_INNER.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, GRADIENT_OUTER.r, GRADIENT_OUTER.g, GRADIENT_OUTER.b);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_pattern_destroy(gradient);
}

void paintLogo(cairo_t* cr, GdkPixbuf* logo, double cx, double top) {
  double cy = top + LOGO_SIZE / 2.0, r = LOGO_SIZE / 2.0;
  cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, r - GLOW_REACH / 2, cx, cy, r + GLOW_REACH);
  cairo_pattern_add_color_stop_rgba(glow, 0, GLOW_COLOUR.r, GLOW_COLOUR.g, GLOW_COLOUR.b, GLOW_ALPHA);
  cairo_pattern_add_color_stop_rgba(glow, 1, GLOW_COLOUR.r, GLOW_COLOUR.g, GLOW_COLOUR.b, 0);
  cairo_set_source(cr, glow);
  cairo_arc(cr, cx, cy, r + GLOW_REACH, 0, 2 * G_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  gdk_cairo_set_source_pixbuf(cr, logo, std::round(cx - LOGO_SIZE / 2.0), std::round(top));
  cairo_paint(cr);
}

gboolean drawSplash(GtkWidget* widget, cairo_t* cr, gpointer data) {
  const auto* art = static_cast<const SplashArt*>(data);
  int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
  paintGradient(cr, width, height);

  PangoLayout* fallbackName = art->nameFace ? nullptr : textLayout(cr, NAME_TEXT, NAME_FONT, NAME_LETTER_SPACING);
  PangoLayout* status = textLayout(cr, STATUS_TEXT, STATUS_FONT, 0);
  TextBox name{};
  if (art->nameFace) {
    name = art->nameFace->measure(NAME_TEXT, NAME_SIZE, NAME_LETTER_SPACING);
  } else {
    int nameWidth, nameHeight;
    pango_layout_get_pixel_size(fallbackName, &nameWidth, &nameHeight);
    name = {double(nameWidth), double(nameHeight), 0};
  }
  int statusWidth, statusHeight;
  pango_layout_get_pixel_size(status, &statusWidth, &statusHeight);
  // The page centres its column of three rows, gaps included.
  double y = (height - (LOGO_SIZE + ROW_GAP + name.height + ROW_GAP + STATUS_LINE_HEIGHT)) / 2.0;
  if (art->logo) paintLogo(cr, art->logo, width / 2.0, y);
  y += LOGO_SIZE + ROW_GAP;
  cairo_set_source_rgb(cr, NAME_COLOUR.r, NAME_COLOUR.g, NAME_COLOUR.b);
  if (art->nameFace) {
    art->nameFace->draw(cr, NAME_TEXT, NAME_SIZE, NAME_LETTER_SPACING, (width - name.width) / 2.0, y);
  } else {
    cairo_move_to(cr, std::round((width - name.width) / 2.0), std::round(y));
    pango_cairo_show_layout(cr, fallbackName);
    g_object_unref(fallbackName);
  }
  y += name.height + ROW_GAP + (STATUS_LINE_HEIGHT - statusHeight) / 2.0;
  cairo_set_source_rgb(cr, STATUS_COLOUR.r, STATUS_COLOUR.g, STATUS_COLOUR.b);
  cairo_move_to(cr, std::floor((width - statusWidth) / 2.0), std::floor(y));
  pango_cairo_show_layout(cr, status);
  g_object_unref(status);
  // Other handlers of the first frame still run: the window waits for it to build the web view.
  return FALSE;
}

}  // namespace

GtkWidget* makeBootSplash() {
  GtkWidget* area = gtk_drawing_area_new();
  auto* art = new SplashArt{loadLogo(), EmbeddedFace::load(NAME_FACE)};
  g_signal_connect_data(area, "draw", G_CALLBACK(drawSplash), art,
                        [](gpointer data, GClosure*) { delete static_cast<SplashArt*>(data); }, GConnectFlags(0));
  return area;
}

}  // namespace tessarine
