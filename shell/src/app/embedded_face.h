#pragma once
// A face of the page's bundled fonts, drawn by the window: its boot screen must show the name in
// the face the page shows it in, and the machine need not have that face installed.
#include <cairo.h>

#include <memory>
#include <string_view>

namespace tessarine {

// A line of text as the page lays it out: its advance and its line box at "line-height: normal".
struct TextBox {
  double width;
  double height;
  double baseline;  // from the top of the line box
};

class EmbeddedFace {
 public:
  // The embedded font file whose path begins with `pathPrefix` (the bundler appends a hash to
  // its name); nothing when there is none or it does not read as a font.
  static std::unique_ptr<EmbeddedFace> load(std::string_view pathPrefix);
  ~EmbeddedFace();
  EmbeddedFace(const EmbeddedFace&) = delete;
  EmbeddedFace& operator=(const EmbeddedFace&) = delete;

  // `letterSpacing` pixels follow every character, as in the page.
  TextBox measure(std::string_view text, double pixelSize, double letterSpacing) const;
  // Draws the line with its box's top left corner at (x, y), in the current source.
  void draw(cairo_t* cr, std::string_view text, double pixelSize, double letterSpacing, double x, double y) const;

 private:
  struct Parts;
  explicit EmbeddedFace(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace tessarine
