#include "cockpit/message_panel.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace panel {
namespace {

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

void DrawFrame(cairo_t* cr, int width, int height) {
  cairo_set_source_rgb(cr, FrameColour.r, FrameColour.g, FrameColour.b);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 4, 4, width - 8, height - 8);
  cairo_fill(cr);
}

PanelText::PanelText(cairo_t* cr) : cr_(cr) {
  layout_ = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout_);
  pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
  pango_layout_set_auto_dir(layout_, FALSE);
  pango_layout_set_width(layout_, -1);  // no wrapping, no shortening
  pango_layout_set_single_paragraph_mode(layout_, TRUE);
  const std::string family = ArabicFontFamily().empty() ? std::string("Sans") : ArabicFontFamily();
  font_ = pango_font_description_new();
  pango_font_description_set_family(font_, family.c_str());
}

PanelText::~PanelText() {
  pango_font_description_free(font_);
  g_object_unref(layout_);
}

PanelText::Extent PanelText::Measure(const std::string& text, double px, bool bold) {
  pango_font_description_set_absolute_size(font_, px * PANGO_SCALE);
  pango_font_description_set_weight(font_, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout_, font_);
  pango_layout_set_text(layout_, text.c_str(), static_cast<int>(text.size()));
  pango_cairo_update_layout(cr_, layout_);
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

double PanelText::Show(const std::string& text, double px, double x, double y, const Rgb& colour,
                       double align, bool bold, bool halo) {
  const double width = Measure(text, px, bold).width;
  const double left = x - width * align;
  if (halo) {
    cairo_move_to(cr_, left, y);
    pango_cairo_layout_path(cr_, layout_);
    cairo_set_source_rgba(cr_, 0, 0, 0, 0.75);
    cairo_set_line_width(cr_, 3.0);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr_);
  }
  cairo_set_source_rgb(cr_, colour.r, colour.g, colour.b);
  cairo_move_to(cr_, left, y);
  pango_cairo_show_layout(cr_, layout_);
  return width;
}

void ComposeFramed(std::uint32_t* pixels, int width, int height,
                   const std::function<void(PanelText&)>& texts) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  DrawFrame(cr, width, height);
  {
    PanelText writer(cr);
    texts(writer);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

void Compose(const std::string& title, const std::vector<std::string>& lines, const std::string& footer,
             float dotsPerInch, std::uint32_t* pixels, std::vector<Placement>* placements) {
  // The black field from (4, 4) to (507, 251) inclusive; the margin keeps the frame's colour.
  ComposeFramed(pixels, Width, Height, [&](PanelText& writer) {
    const double basePoints = BaseFontSizeFor(dotsPerInch);
    if (placements) placements->clear();
    // Each text centred on the panel by its measured width.
    auto draw = [&](const std::string& text, double sizeFactor, const Rgb& colour, double y) {
      const double px = PixelsFromPoints(basePoints * sizeFactor, dotsPerInch);
      const double width = writer.Show(text, px, 256.0, y, colour, 0.5);
      if (placements) placements->push_back({256.0 - width * 0.5, y, width});
    };
    draw(title, 1.3, TitleColour, 0.0);
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) draw(lines[i], 1.0, LineColour, 32.0 * i - 16.0 * n + 134.0);
    draw(footer, FooterScale, FooterColour, FooterTop);
  });

  // Blue, green, red and a zero fourth byte, as the panel's texture takes them.
  for (int i = 0; i < Width * Height; ++i) pixels[i] &= 0x00FFFFFFu;
}

}  // namespace panel
