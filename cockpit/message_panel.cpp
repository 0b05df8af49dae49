#include "cockpit/message_panel.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstring>

namespace panel {
namespace {

struct Rgb {
  double r, g, b;
};
constexpr Rgb Background{0, 32 / 255.0, 32 / 255.0};
constexpr Rgb TitleColour{160 / 255.0, 160 / 255.0, 160 / 255.0};
constexpr Rgb LineColour{0, 160 / 255.0, 160 / 255.0};
constexpr Rgb FooterColour = TitleColour;

// Points are 1/72 inch; the picture's pixels are the display's.
double PixelsFromPoints(double points, double dotsPerInch) { return points * dotsPerInch / 72.0; }

}  // namespace

float BaseFontSizeFor(float dotsPerInch) { return 1.4f * 1440.0f / dotsPerInch; }

const char* ArabicFontWanted() { return "Noto Naskh Arabic"; }

const char* ArabicFontPackage() { return "fonts-noto-core"; }

std::string ArabicFontFamily() {
  static const std::string family = [] {
    std::string found;
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(ArabicFontWanted()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
      FcChar8* name = nullptr;
      FcCharSet* charset = nullptr;
      // Whatever fontconfig offers must at least cover the Arabic letters.
      if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
          FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
          FcCharSetHasChar(charset, 0x0627) && FcCharSetHasChar(charset, 0x0644)) {
        found = reinterpret_cast<const char*>(name);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
  }();
  return family;
}

void Compose(const std::string& title, const std::vector<std::string>& lines, const std::string& footer,
             float dotsPerInch, std::uint32_t* pixels, std::vector<Placement>* placements) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, Width, Height, Width * 4);
  cairo_t* cr = cairo_create(surface);

  cairo_set_source_rgb(cr, Background.r, Background.g, Background.b);
  cairo_paint(cr);
  // The black field from (4, 4) to (507, 251) inclusive; the margin keeps the background colour.
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 4, 4, 504, 248);
  cairo_fill(cr);

  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
  pango_layout_set_auto_dir(layout, FALSE);
  pango_layout_set_width(layout, -1);  // no wrapping, no shortening
  pango_layout_set_single_paragraph_mode(layout, TRUE);

  const std::string family = ArabicFontFamily().empty() ? std::string("Sans") : ArabicFontFamily();
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family.c_str());
  const double basePoints = BaseFontSizeFor(dotsPerInch);

  if (placements) placements->clear();
  auto draw = [&](const std::string& text, double sizeFactor, const Rgb& colour, auto yFor) {
    const double px = PixelsFromPoints(basePoints * sizeFactor, dotsPerInch);
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    const double x = 256.0 - width * 0.5;
    const double y = yFor();
    if (placements) placements->push_back({x, y, width});
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
  };

  draw(title, 1.3, TitleColour, [] { return 0.0; });
  const int n = static_cast<int>(lines.size());
  for (int i = 0; i < n; ++i) {
    draw(lines[i], 1.0, LineColour, [&] { return 32.0 * i - 16.0 * n + 134.0; });
  }
  draw(footer, 0.5, FooterColour, [] { return 232.0; });

  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);

  // Blue, green, red and a zero fourth byte, as the panel's texture takes them.
  for (int i = 0; i < Width * Height; ++i) pixels[i] &= 0x00FFFFFFu;
}

}  // namespace panel
