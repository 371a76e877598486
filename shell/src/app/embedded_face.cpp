#include "app/embedded_face.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/embedded_files.h"

namespace tessarine {
namespace {

// Kept for the life of the process: cairo may hold a face past its last user.
FT_Library freeType() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

// The file's bytes and the face read from them go together, when cairo lets go of the face.
struct FaceData {
  std::string bytes;
  FT_Face face = nullptr;
};
const cairo_user_data_key_t FACE_DATA_KEY{};

struct Glyphs {
  std::vector<cairo_glyph_t> glyphs;  // x from the line's start, y from its baseline
  double width = 0;
};

}  // namespace

struct EmbeddedFace::Parts {
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  hb_font_t* shaper = nullptr;

  ~Parts() {
    if (shaper) hb_font_destroy(shaper);
    if (cairoFace) cairo_font_face_destroy(cairoFace);
  }

  // Shaped as the page shapes a letter-spaced line: kerning kept, ligatures off.
  Glyphs shape(std::string_view text, double pixelSize, double letterSpacing) const {
    int scale = static_cast<int>(std::lround(pixelSize * 64));
    hb_font_set_scale(shaper, scale, scale);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_feature_t features[2];
    hb_feature_from_string("-liga", -1, &features[0]);
    hb_feature_from_string("-clig", -1, &features[1]);
    hb_shape(shaper, buffer, features, letterSpacing > 0 ? 2 : 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    Glyphs line;
    for (unsigned i = 0; i < count; ++i) {
      line.glyphs.push_back({info[i].codepoint, line.width + position[i].x_offset / 64.0, -position[i].y_offset / 64.0});
      // The page's text engine rounds each glyph's advance to a whole pixel, not the letter
      // spacing: with fractional advances the name's letters stood up to a pixel off the page's.
      line.width += std::round(position[i].x_advance / 64.0) + letterSpacing;
    }
    hb_buffer_destroy(buffer);
    return line;
  }
};

EmbeddedFace::EmbeddedFace(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
EmbeddedFace::~EmbeddedFace() = default;

std::unique_ptr<EmbeddedFace> EmbeddedFace::load(std::string_view pathPrefix) {
  const EmbeddedFile* file = nullptr;
  for (const EmbeddedFile& candidate : embeddedFiles()) {
    if (std::string_view(candidate.path).starts_with(pathPrefix)) file = &candidate;
  }
  auto bytes = file ? readEmbeddedFile(file->path) : std::nullopt;
  if (!bytes || !freeType()) return nullptr;
  auto* data = new FaceData{std::move(*bytes)};
  if (FT_New_Memory_Face(freeType(), reinterpret_cast<const FT_Byte*>(data->bytes.data()),
                         static_cast<FT_Long>(data->bytes.size()), 0, &data->face) != 0) {
    delete data;
    return nullptr;
  }
  auto parts = std::make_unique<Parts>();
  parts->face = data->face;
  parts->cairoFace = cairo_ft_font_face_create_for_ft_face(data->face, 0);
  cairo_font_face_set_user_data(parts->cairoFace, &FACE_DATA_KEY, data, [](void* held) {
    auto* owned = static_cast<FaceData*>(held);
    FT_Done_Face(owned->face);
    delete owned;
  });
  // The shaper reads the face's tables through FreeType, which unpacks the web font's format.
  hb_face_t* shapingFace = hb_ft_face_create_referenced(data->face);
  parts->shaper = hb_font_create(shapingFace);
  hb_face_destroy(shapingFace);
  return std::unique_ptr<EmbeddedFace>(new EmbeddedFace(std::move(parts)));
}

TextBox EmbeddedFace::measure(std::string_view text, double pixelSize, double letterSpacing) const {
  // The page rounds each of the face's vertical metrics to whole pixels and centres the glyphs'
  // height in the line box, the line gap shared above and below.
  double perUnit = pixelSize / parts_->face->units_per_EM;
  double ascent = std::round(parts_->face->ascender * perUnit);
  double descent = std::round(-parts_->face->descender * perUnit);
  double gap = std::round((parts_->face->height - parts_->face->ascender + parts_->face->descender) * perUnit);
  double height = ascent + descent + gap;
  return {parts_->shape(text, pixelSize, letterSpacing).width, height, std::floor(gap / 2) + ascent};
}

void EmbeddedFace::draw(cairo_t* cr, std::string_view text, double pixelSize, double letterSpacing, double x,
                        double y) const {
  Glyphs line = parts_->shape(text, pixelSize, letterSpacing);
  double baseline = y + measure(text, pixelSize, letterSpacing).baseline;
  for (cairo_glyph_t& glyph : line.glyphs) {
    glyph.x += x;
    glyph.y += baseline;
  }
  cairo_save(cr);
  cairo_set_font_face(cr, parts_->cairoFace);
  cairo_set_font_size(cr, pixelSize);
  // As the page draws its text: outlines unhinted, at their own positions, grey anti-aliasing.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_show_glyphs(cr, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
  cairo_restore(cr);
}

}  // namespace tessarine
